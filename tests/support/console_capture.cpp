#include "support/console_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace quadrix::test {

ConsoleCapture::ConsoleCapture() {
    std::fflush(stdout);
    console_flush();
    saved_stdout_ = ::dup(STDOUT_FILENO);
    const int file = ::open(dir_.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
}

ConsoleCapture::~ConsoleCapture() {
    console_flush();
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdout_);
}

std::string ConsoleCapture::text() {
    console_flush();
    return read_file(dir_.file("console"));
}

}  // namespace quadrix::test
