#include "platform/console.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/windows/file_write.h"

namespace quadrix {
namespace {

constexpr std::size_t output_size = 16 * 1024;
char output_buffer[output_size];
std::size_t output_length = 0;
// A console window sees each line as it ends, as with a line-buffered stream.
int output_is_console = -1;

constexpr std::size_t input_size = 4096;
unsigned char input_buffer[input_size];
std::size_t input_pos = 0;
std::size_t input_length = 0;
bool input_ended = false;

// When the console was last flushed, in milliseconds since the system started.
long long last_flush_ms = -console_flush_interval_ms;

long long monotonic_ms() {
    return static_cast<long long>(::GetTickCount64());
}

// Standard output is text: "\n" goes out as CR LF. Failed console writes are
// dropped: there is nowhere left to report them.
void write_out(const char* bytes, std::size_t count) {
    write_to_handle(::GetStdHandle(STD_OUTPUT_HANDLE),
                    reinterpret_cast<const unsigned char*>(bytes), count, true);
}

// A console hands over a typed line with its CR LF; a line that begins with
// Ctrl-Z reads as the end of the input.
bool fill_input() {
    input_pos = 0;
    input_length = 0;
    if (input_ended) {
        return false;
    }
    DWORD got = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), input_buffer, input_size, &got, nullptr) &&
        got > 0) {
        input_length = got;
        return true;
    }
    input_ended = true;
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
    if (output_is_console < 0) {
        output_is_console = ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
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
    if (output_is_console == 1 && std::memchr(text, '\n', length) != nullptr) {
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
