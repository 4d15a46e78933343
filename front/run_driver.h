// Opening, converting and closing: the run after its settings are complete.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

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

// Refuses the run, before any file is opened, when standard output is
// redirected into the input or the output file: the console's text would
// be mixed into the output or added to the input. Nothing then reaches
// standard output; the message goes to standard error. When the output is
// standard output's own pipe, the console goes to standard error from
// here on, its held text included; it refuses that too once console text
// is in the pipe already. Otherwise the console's held text
// (console_hold_if_kept) goes out from here on.
void keep_console_out_of_files(const RunState& state);

// Opens the input and then the output in the modes of the direction; an
// unset mode becomes decode. Ends the process with status 1 when either
// cannot be opened, when the output is the input file, or when either is
// the file standard output is redirected into.
void open_files(RunState& state);

// Converts pass by pass until the input is exhausted, or until a pass had a
// failed write, showing the progress count; whole groups go through
// `kernel` where the buffers allow (null: every value pass by pass).
// Returns the values converted.
std::uint64_t convert_input(RunState& state, const BulkKernel* kernel);
static_assert(
    std::is_same_v<decltype(convert_input(std::declval<RunState&>(), nullptr)), std::uint64_t>,
    "the count of values converted is 64 bits in every build");

// Closes both streams, the input first, reporting each failed close.
void close_files(RunState& state);

// The run from the banner to the final count, converting with `kernel`;
// returns the exit status.
int run_quadrix(RunState& state, int argc, char** argv, const BulkKernel* kernel);

}  // namespace quadrix
