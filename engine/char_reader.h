// Delivers the input values the conversion has to see.
#pragma once

#include "engine/run_state.h"

namespace quadrix {

// The next input value, 0 to 255: every byte when encoding, only alphabet
// characters otherwise. At the end of the input it returns 0 and sets
// `at_end`. A read error ends the input as well, after its message, and
// sets `exit_status` to 1.
int next_input_char(RunState& state);

}  // namespace quadrix
