// Converts one group: up to three bytes to up to four alphabet characters
// (with the line breaks of the encoded text), or back.
#pragma once

#include "engine/run_state.h"

namespace quadrix {

// Both work on `group` and `group_bits` (and `line_column` when encoding),
// write through put_output_char, and return 0 when every write succeeded,
// 1 when at least one failed.
int encode_group(RunState& state);
int decode_group(RunState& state);

}  // namespace quadrix
