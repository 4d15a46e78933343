// Asks on the console for what the command line left open, and makes the
// output name from the input name and the output extension.
#pragma once

#include "engine/run_state.h"

namespace quadrix {

// `name_count` is what parse_arguments returned, 0 or 1.
void ask_for_missing_names(RunState& state, int name_count);

// Makes `output_name` from `input_name` cut after its first "." and
// `out_extension`. False, with nothing changed, when the result would be
// longer than a name may be.
bool make_output_name(RunState& state);

}  // namespace quadrix
