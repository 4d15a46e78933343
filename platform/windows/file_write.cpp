#include "platform/windows/file_write.h"

#include <windows.h>

#include <cstring>

namespace quadrix {
namespace {

// Text with its line ends widened is put together here, a part at a time, so
// nothing is allocated whatever the size of the buffer being written.
constexpr std::size_t widened_size = 64 * 1024;
unsigned char widened[widened_size];

// A single WriteFile call moves at most this much.
constexpr std::size_t most_per_call = 1u << 30;

bool write_bytes(HANDLE file, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const DWORD asked = static_cast<DWORD>(count < most_per_call ? count : most_per_call);
        DWORD written = 0;
        if (!::WriteFile(file, bytes, asked, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool write_text(HANDLE file, const unsigned char* bytes, std::size_t count) {
    std::size_t used = 0;
    while (count > 0) {
        // The bytes up to the next line feed, as many as fit with room for
        // the CR LF after them.
        const void* found = std::memchr(bytes, '\n', count);
        const std::size_t line =
            found == nullptr
                ? count
                : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        const std::size_t room = widened_size - used - 2;
        const std::size_t part = line < room ? line : room;
        std::memcpy(widened + used, bytes, part);
        used += part;
        bytes += part;
        count -= part;
        // cppcheck takes `part` for `room` always (a false finding): it is
        // `line` whenever the line fits.
        // cppcheck-suppress knownConditionTrueFalse
        if (part == line && count > 0) {
            widened[used++] = '\r';
            widened[used++] = '\n';
            ++bytes;
            --count;
        }
        if (used + 2 >= widened_size || count == 0) {
            if (!write_bytes(file, widened, used)) {
                return false;
            }
            used = 0;
        }
    }
    return true;
}

}  // namespace

bool write_to_handle(void* file, const unsigned char* bytes, std::size_t count, bool text) {
    return text ? write_text(static_cast<HANDLE>(file), bytes, count)
                : write_bytes(static_cast<HANDLE>(file), bytes, count);
}

}  // namespace quadrix
