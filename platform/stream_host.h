// The host's side of the streams: opening, reading, writing and closing its
// files. platform/stream.cpp keeps the buffers and the text rules on top;
// platform/posix and platform/windows each implement these.
#pragma once

#include <cstddef>

#include "platform/stream.h"

namespace quadrix {

// Opens `name` for reading: failed when it cannot be opened, is a folder
// or is standard output's or standard error's own pipe (which the run
// itself writes: its end would never come), console_file when it is
// standard output's file.
OpenOutcome open_file_for_reading(const char* name, FileHandle& file);

// Opens `name` for writing, created if need be and emptied, unless it is the
// file of `keep_apart` or standard output's: asked before opening and again
// of the file opened, which is left as it was until then.
OpenOutcome open_file_for_writing(const char* name, const Stream* keep_apart, FileHandle& file);

// Reads up to `capacity` bytes: the count, 0 at the end of the data, or -1
// on a read error.
long long read_file_bytes(FileHandle file, unsigned char* buffer, std::size_t capacity);

// Writes all `count` bytes, in text mode with the host's line ends for
// "\n". False when a write fails.
bool write_file_bytes(FileHandle file, const unsigned char* bytes, std::size_t count, bool text);

// False when the host reports a failure of the close.
bool close_file(FileHandle file);

// Before a read of `file` that would wait (a pipe or a console with
// nothing to give yet), the console is brought up to date: the screen then
// shows everything up to the last read while the input stalls.
void flush_console_before_waiting(FileHandle file);

}  // namespace quadrix
