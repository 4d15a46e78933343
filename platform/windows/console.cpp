#include <windows.h>

#include "platform/console_host.h"
#include "platform/windows/file_write.h"

namespace quadrix {

bool console_output_is_terminal() {
    return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

// Standard output is text: "\n" goes out as CR LF.
void write_console_bytes(const char* bytes, std::size_t count) {
    write_to_handle(::GetStdHandle(STD_OUTPUT_HANDLE),
                    reinterpret_cast<const unsigned char*>(bytes), count, true);
}

// A console hands over a typed line with its CR LF, and a line that begins
// with Ctrl-Z as the end of the input (a read of nothing).
std::size_t read_console_bytes(unsigned char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got,
                    nullptr)) {
        return 0;
    }
    return got;
}

long long console_clock_ms() {
    return static_cast<long long>(::GetTickCount64());
}

}  // namespace quadrix
