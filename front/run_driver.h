// Opening, converting and closing: the run after its settings are complete.
#pragma once

#include <cstdint>

#include "engine/run_state.h"

namespace quadrix {

// Opens the input and then the output in the modes of the direction; an
// unset mode becomes decode. Ends the process with status 1 when either
// cannot be opened, or when the output is the input file.
void open_files(RunState& state);

// Converts pass by pass until the input is exhausted, or until a pass had a
// failed write, showing the progress count. Returns the values converted.
std::uint64_t convert_input(RunState& state);

// Closes both streams, the input first, reporting each failed close.
void close_files(RunState& state);

// The run from the banner to the final count; returns the exit status.
int run_quadrix(RunState& state, int argc, char** argv);

}  // namespace quadrix
