#include "platform/text_rule.h"

namespace quadrix {
const TextRule host_text_rule = TextRule::drop_every_cr_end_at_26;
}
