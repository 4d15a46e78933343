// Asks on the console for what the command line left open, and makes the
// output name from the input name and the output extension.
#pragma once

#include "engine/run_state.h"

namespace quadrix {

// Asks for the names the command line left open, or makes the output name;
// `name_count` is what parse_arguments returned, 0 or 1.
void ask_for_missing_names(RunState& state, int name_count);

// Asks for the mode until it is answered, unless it is set already.
void ask_for_missing_mode(RunState& state);

// Makes `output_name` from `input_name` cut after its first "." and
// `out_extension`. False, with nothing changed, when the result would be
// longer than a name may be.
bool make_output_name(RunState& state);

}  // namespace quadrix
