#include "platform/argument_split.h"

namespace quadrix {
const ArgumentRule host_argument_rule = ArgumentRule::quote_ends_word;
}
