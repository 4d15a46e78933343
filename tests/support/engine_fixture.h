// Runs the engine in-process on a scratch file: fills groups the way the
// run driver does and collects what the group codec wrote.
#pragma once

#include <string>

#include "engine/run_state.h"
#include "support/scratch.h"

namespace quadrix::test {

// Converts `input` with the per-value reader and codec, the way the run
// driver's passes do, and returns the output file's bytes: when encoding,
// its text with "\n" line ends (on Windows each must have been CR LF).
// `state` keeps the counters for inspection.
std::string convert_in_process(RunState& state, char mode, const std::string& input,
                               TextRule rule = TextRule::drop_cr_before_lf,
                               std::size_t capacity = stream_buffer_size);

}  // namespace quadrix::test
