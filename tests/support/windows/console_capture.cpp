// Console capture on Windows: standard output's handle is a file meanwhile.
#include "support/console_capture.h"

#include <windows.h>

#include <cstdio>

#include "platform/console.h"
#include "support/host.h"
#include "support/windows/command_line.h"

namespace quadrix::test {

ConsoleCapture::ConsoleCapture() {
    std::fflush(stdout);
    console_flush();
    saved_stdout_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE file =
        ::CreateFileW(wide_text(dir_.file("console")).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
}

ConsoleCapture::~ConsoleCapture() {
    console_flush();
    const HANDLE file = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_stdout_);
    ::CloseHandle(file);
}

std::string ConsoleCapture::text() {
    console_flush();
    return lines_of_host_text(read_file(dir_.file("console")));
}

}  // namespace quadrix::test
