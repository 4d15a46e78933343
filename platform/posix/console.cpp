#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/console_host.h"
#include "platform/posix/descriptor_io.h"

namespace quadrix {
namespace {

int descriptor_of(ConsoleSink sink) {
    return sink == ConsoleSink::standard_error ? STDERR_FILENO : STDOUT_FILENO;
}

}  // namespace

bool console_sink_is_terminal(ConsoleSink sink) {
    return ::isatty(descriptor_of(sink)) == 1;
}

// A standard output that cannot be asked may be a file: it is held too.
bool console_output_keeps_data() {
    struct stat info {};
    return ::fstat(STDOUT_FILENO, &info) != 0 || S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

bool console_output_is_pipe() {
    struct stat info {};
    return ::fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool console_input_would_wait() {
    return read_would_wait(STDIN_FILENO);
}

// Line ends are a single line feed here: text goes out as it is.
void write_console_bytes(ConsoleSink sink, const char* bytes, std::size_t count) {
    write_descriptor(descriptor_of(sink), bytes, count);
}

std::size_t read_console_bytes(unsigned char* buffer, std::size_t size) {
    const long long got = read_descriptor(STDIN_FILENO, buffer, size);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Only a file is taken to seek: some devices accept a seek that moves
// nothing, and the bytes given back would be lost.
bool console_input_can_seek() {
    struct stat info {};
    return ::fstat(STDIN_FILENO, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) &&
           ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
}

bool give_back_console_input(std::size_t count) {
    return ::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR) >= 0;
}

long long console_clock_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace quadrix
