// Reads and writes of a descriptor that go on through what a descriptor can
// answer instead of data: an interrupted call (EINTR), and EAGAIN from one
// set non-blocking (O_NONBLOCK, as a program that crashed can leave a
// terminal or a pipe), where the call waits for the descriptor and goes on.
#pragma once

#include <cstddef>

namespace quadrix {

// Up to `size` bytes: the count, 0 at the end of the data, or -1 on an error.
long long read_descriptor(int descriptor, void* buffer, std::size_t size);

// All `count` bytes; false when a write fails.
bool write_descriptor(int descriptor, const void* bytes, std::size_t count);

// Whether a read of `descriptor` would wait: no data yet, and no end or
// error to report.
bool read_would_wait(int descriptor);

}  // namespace quadrix
