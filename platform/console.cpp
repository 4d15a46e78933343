#include "platform/console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/console_host.h"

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

// When the console was last flushed, in milliseconds of the console's clock.
long long last_flush_ms = -console_flush_interval_ms;

bool fill_input() {
    input_pos = 0;
    input_length = 0;
    if (!input_ended) {
        input_length = read_console_bytes(input_buffer, input_size);
        input_ended = input_length == 0;
    }
    return input_length > 0;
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
        output_is_terminal = console_output_is_terminal() ? 1 : 0;
    }
    if (output_length + length > output_size) {
        console_flush();
    }
    if (length >= output_size) {
        write_console_bytes(text, length);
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

namespace {

// Writes a number in decimal, right-aligned in `width` columns.
void write_number(unsigned long long magnitude, bool negative, std::size_t width) {
    char digits[24];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits[--start] = '-';
    }
    for (std::size_t shown = sizeof digits - start; shown < width; ++shown) {
        console_write(" ", 1);
    }
    console_write(digits + start, sizeof digits - start);
}

}  // namespace

// Formatted output with no buffer of its own: the literal text and every
// argument go straight to console_write, so a message names its whole
// argument however long it is. Takes the conversions the program uses:
// %s, %d and %u with an optional width and l or ll, and %%.
void console_print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* literal = format;
    const char* at = format;
    while (*at != '\0') {
        if (*at != '%') {
            ++at;
            continue;
        }
        console_write(literal, static_cast<std::size_t>(at - literal));
        ++at;
        std::size_t width = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
            width = 10 * width + static_cast<std::size_t>(*at - '0');
        }
        int longs = 0;
        for (; *at == 'l'; ++at) {
            ++longs;
        }
        const char conversion = *at++;
        literal = at;
        if (conversion == 's') {
            console_write(va_arg(arguments, const char*));
        } else if (conversion == '%') {
            console_write("%", 1);
        } else if (conversion == 'u') {
            const unsigned long long value = longs == 0   ? va_arg(arguments, unsigned)
                                             : longs == 1 ? va_arg(arguments, unsigned long)
                                                          : va_arg(arguments, unsigned long long);
            write_number(value, false, width);
        } else if (conversion == 'd') {
            const long long value = longs == 0   ? va_arg(arguments, int)
                                    : longs == 1 ? va_arg(arguments, long)
                                                 : va_arg(arguments, long long);
            const unsigned long long magnitude = value < 0
                                                     ? 0 - static_cast<unsigned long long>(value)
                                                     : static_cast<unsigned long long>(value);
            write_number(magnitude, value < 0, width);
        } else {
            std::abort();  // a conversion this function was not written for
        }
    }
    console_write(literal, static_cast<std::size_t>(at - literal));
    va_end(arguments);
}

void console_flush() {
    write_console_bytes(output_buffer, output_length);
    output_length = 0;
    last_flush_ms = console_clock_ms();
}

bool console_holds_output() {
    return output_length > 0;
}

void console_flush_paced() {
    if (console_clock_ms() - last_flush_ms >= console_flush_interval_ms) {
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
    const std::size_t room = size - 1;
    std::size_t length = 0;
    // Stores one character of the line; false once the buffer is full, and
    // the read stops there: a line with no end in sight is never waited for.
    const auto keep = [&](int c) {
        if (length == room) {
            return false;
        }
        buffer[length++] = static_cast<char>(c);
        return true;
    };
    // A carriage return is held back until the next byte shows whether it
    // belongs to the line end.
    bool held_cr = false;
    bool fits = true;
    while (value >= 0 && value != '\n') {
        fits = !held_cr || keep('\r');
        held_cr = value == '\r';
        fits = fits && (held_cr || keep(value));
        if (!fits) {
            break;
        }
        value = next_input_byte();
    }
    if (fits && held_cr && value < 0) {
        fits = keep('\r');
    }
    buffer[length] = '\0';
    return fits ? LineRead::line : LineRead::too_long;
}

void console_drop_line() {
    int value = next_input_byte();
    while (value >= 0 && value != '\n') {
        value = next_input_byte();
    }
}

}  // namespace quadrix
