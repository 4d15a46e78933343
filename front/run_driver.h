// Opening, converting and closing: the run after its settings are complete.
#pragma once

#include <cstdint>

#include "engine/kernel_registry.h"
#include "engine/run_state.h"

namespace quadrix {

// The stream modes of a direction: encoding reads bytes and writes text,
// decoding reads text and writes bytes. `mode` is 'e' or 'd'.
struct StreamModes {
    const char* input;
    const char* output;
};
StreamModes stream_modes(char mode);

// Opens the input and then the output in the modes of the direction; an
// unset mode becomes decode. Ends the process with status 1 when either
// cannot be opened, or when the output is the input file.
void open_files(RunState& state);

// Converts pass by pass until the input is exhausted, or until a pass had a
// failed write, showing the progress count; whole groups go through
// `kernel` where the buffers allow (null: every value pass by pass).
// Returns the values converted.
std::uint64_t convert_input(RunState& state, const BulkKernel* kernel);

// Closes both streams, the input first, reporting each failed close.
void close_files(RunState& state);

// The run from the banner to the final count, converting with `kernel`;
// returns the exit status.
int run_quadrix(RunState& state, int argc, char** argv, const BulkKernel* kernel);

}  // namespace quadrix
