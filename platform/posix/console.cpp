#include "platform/console.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quadrix {
namespace {

constexpr std::size_t output_size = 16 * 1024;
char output_buffer[output_size];
std::size_t output_length = 0;
// A terminal sees each line as it ends, as with a line-buffered stream.
int output_is_terminal = -1;

constexpr std::size_t input_size = 4096;
unsigned char input_buffer[input_size];
std::size_t input_pos = 0;
std::size_t input_length = 0;
bool input_ended = false;

// When the console was last flushed, in milliseconds of the monotonic clock.
long last_flush_ms = -console_flush_interval_ms;

long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Failed console writes are dropped: there is nowhere left to report them.
void write_out(const char* bytes, std::size_t count) {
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

bool fill_input() {
    input_pos = 0;
    input_length = 0;
    while (!input_ended) {
        const ssize_t got = ::read(STDIN_FILENO, input_buffer, input_size);
        if (got > 0) {
            input_length = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        input_ended = true;
    }
    return false;
}

int next_input_byte() {
    if (input_pos >= input_length && !fill_input()) {
        return -1;
    }
    return input_buffer[input_pos++];
}

}  // namespace

void console_write(const char* text, std::size_t length) {
    if (output_is_terminal < 0) {
        output_is_terminal = ::isatty(STDOUT_FILENO);
    }
    if (output_length + length > output_size) {
        console_flush();
    }
    if (length >= output_size) {
        write_out(text, length);
        return;
    }
    std::memcpy(output_buffer + output_length, text, length);
    output_length += length;
    if (output_is_terminal == 1 && std::memchr(text, '\n', length) != nullptr) {
        console_flush();
    }
}

void console_write(const char* text) {
    console_write(text, std::strlen(text));
}

void console_print(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (length > 0) {
        const std::size_t kept = static_cast<std::size_t>(length) < sizeof message
                                     ? static_cast<std::size_t>(length)
                                     : sizeof message - 1;
        console_write(message, kept);
    }
}

void console_flush() {
    write_out(output_buffer, output_length);
    output_length = 0;
    last_flush_ms = monotonic_ms();
}

void console_flush_paced() {
    if (monotonic_ms() - last_flush_ms >= console_flush_interval_ms) {
        console_flush();
    }
}

int console_read_char() {
    console_flush();
    return next_input_byte();
}

LineRead console_read_line(char* buffer, std::size_t size) {
    console_flush();
    int value = next_input_byte();
    if (value < 0) {
        return LineRead::end_of_input;
    }
    std::size_t length = 0;
    bool fits = true;
    const auto keep = [&](char c) {
        if (length + 1 < size) {
            buffer[length++] = c;
        } else {
            fits = false;
        }
    };
    // A carriage return is held back until the next byte shows whether it
    // belongs to the line end.
    bool held_cr = false;
    while (value >= 0 && value != '\n') {
        if (held_cr) {
            keep('\r');
        }
        held_cr = value == '\r';
        if (!held_cr) {
            keep(static_cast<char>(value));
        }
        value = next_input_byte();
    }
    if (held_cr && value < 0) {
        keep('\r');
    }
    buffer[length] = '\0';
    return fits ? LineRead::line : LineRead::too_long;
}

}  // namespace quadrix
