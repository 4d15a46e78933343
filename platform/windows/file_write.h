// Writing a buffer to a Windows file handle, in text or binary mode.
#pragma once

#include <cstddef>

namespace quadrix {

// Writes all `count` bytes to `file` (a HANDLE), going on after partial
// writes. In text mode each "\n" goes out as CR LF, as the Windows runtime's
// text streams write it; "\r" and every other byte go out unchanged. False
// when a write fails; the bytes before it may have reached the file.
bool write_to_handle(void* file, const unsigned char* bytes, std::size_t count, bool text);

}  // namespace quadrix
