#include <windows.h>

#include "platform/console_host.h"
#include "platform/windows/file_write.h"

namespace quadrix {
namespace {

HANDLE handle_of(ConsoleSink sink) {
    return ::GetStdHandle(sink == ConsoleSink::standard_error ? STD_ERROR_HANDLE
                                                              : STD_OUTPUT_HANDLE);
}

}  // namespace

// A console window, not just any character device (NUL is one too).
bool console_sink_is_terminal(ConsoleSink sink) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle_of(sink), &mode) != 0;
}

bool console_output_keeps_data() {
    return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_DISK;
}

// Standard output is text: "\n" goes out as CR LF.
void write_console_bytes(ConsoleSink sink, const char* bytes, std::size_t count) {
    write_to_handle(handle_of(sink), reinterpret_cast<const unsigned char*>(bytes), count, true);
}

// A console hands over a typed line with its CR LF, and a line that begins
// with Ctrl-Z as the end of the input (a read of nothing); what a read
// leaves of the line stays in the console for the next one.
std::size_t read_console_bytes(unsigned char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got,
                    nullptr)) {
        return 0;
    }
    return got;
}

bool console_input_can_seek() {
    return ::GetFileType(::GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_DISK;
}

void give_back_console_input(std::size_t count) {
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(count);
    ::SetFilePointerEx(::GetStdHandle(STD_INPUT_HANDLE), back, nullptr, FILE_CURRENT);
}

long long console_clock_ms() {
    return static_cast<long long>(::GetTickCount64());
}

}  // namespace quadrix
