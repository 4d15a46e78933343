#include "platform/text_rule.h"

namespace quadrix {
const TextRule host_text_rule = TextRule::drop_cr_before_lf;
}
