// The host's side of the console: standard output and input as the system
// has them. platform/console.cpp keeps the buffers, the formatting and the
// line reading on top; platform/posix and platform/windows implement these.
#pragma once

#include <cstddef>

#include "platform/console.h"

namespace quadrix {

// Whether standard output or error (`sink`) is a terminal (a console
// window), which sees each line as it ends.
bool console_sink_is_terminal(ConsoleSink sink);

// Whether standard output is a regular file or a block device.
bool console_output_keeps_data();

// Whether standard output is a pipe, a FIFO or a socket that a name can
// lead to (never on Windows: see standard_output_pipe_is_named).
bool console_output_is_pipe();

// Writes to standard output or error as text: each "\n" as the host's line
// end. Failed writes are dropped: there is nowhere left to report them.
void write_console_bytes(ConsoleSink sink, const char* bytes, std::size_t count);

// Reads up to `size` bytes of standard input: the count, or 0 at its end
// (a read error ends it too).
std::size_t read_console_bytes(unsigned char* buffer, std::size_t size);

// Whether a read of standard input would wait: nothing is there to take
// yet, and it has not ended.
bool console_input_would_wait();

// Whether standard input can seek (a file), and moving it back by `count`
// bytes read but not taken (false when it did not move).
bool console_input_can_seek();
bool give_back_console_input(std::size_t count);

// Milliseconds of a clock that only goes forward.
long long console_clock_ms();

}  // namespace quadrix
