#include "platform/argument_split.h"

namespace quadrix {
const ArgumentRule host_argument_rule = ArgumentRule::join_quoted_pieces;
}
