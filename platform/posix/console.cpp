#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_host.h"

namespace quadrix {

bool console_output_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

// Line ends are a single line feed here: text goes out as it is.
void write_console_bytes(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

std::size_t read_console_bytes(unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

long long console_clock_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace quadrix
