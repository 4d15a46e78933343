// Writes the conversion's output one character or byte at a time.
#pragma once

#include "engine/run_state.h"
#include "platform/stream.h"

namespace quadrix {

// Prints the write error that names the output file.
void report_write_failure(const RunState& state);

// Writes the low 8 bits of `value` to the output. 0 when written; 1 when the
// write failed, after the error message.
inline int put_output_char(const RunState& state, int value) {
    if (put_byte(state.output_stream, value) >= 0) {
        return 0;
    }
    report_write_failure(state);
    return 1;
}

}  // namespace quadrix
