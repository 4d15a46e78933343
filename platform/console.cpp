#include "platform/console.h"

#include <cassert>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/console_host.h"
#include "platform/stream.h"
#include "platform/utf8_sequence.h"

namespace quadrix {
namespace {

constexpr std::size_t output_size = 16 * 1024;
char output_buffer[output_size];
// Invariant: output_length <= output_size.
std::size_t output_length = 0;

// Where the console's text goes: standard output, or, once standard output
// has turned out to be a file of the run, standard error or nowhere.
ConsoleSink sink = ConsoleSink::standard_output;
// A terminal sees each line as it ends, as with a line-buffered stream, and
// is shown names with their control characters as '?'. -1: not asked yet.
int sink_is_terminal = -1;
// How text waits in the buffer (see console_hold_if_kept): not at all,
// until the hold ends, or until then or a read that would wait.
enum class Hold { none, until_ended, until_waiting };
Hold hold = Hold::none;
// Whether any text has reached standard output itself.
bool wrote_output = false;
// The run's input and output names, read at each test: empty while not
// known. Null before console_hold_if_kept.
const char* run_input_name = nullptr;
const char* run_output_name = nullptr;
// Whether standard output, or standard error, is a file that a word of the
// command line names (console_keep_out_of).
bool output_is_named_word = false;
bool error_is_named_word = false;

// What standard input is read in: a whole buffer where it can seek, the
// read-ahead given back by console_give_back_input; else one byte per read
// call, so that nothing beyond what the program takes is ever consumed.
constexpr std::size_t input_size = 4096;
unsigned char input_buffer[input_size];
// Invariant: input_pos <= input_length <= input_size.
std::size_t input_pos = 0;
std::size_t input_length = 0;
bool input_ended = false;
int input_can_seek = -1;  // -1: not asked yet
// Whether the console has taken any byte of standard input.
bool input_taken = false;
bool input_in_place = true;  // see console_input_in_place

// When the console was last flushed, in milliseconds of the console's clock.
long long last_flush_ms = -console_flush_interval_ms;

bool output_is_terminal() {
    if (sink_is_terminal < 0) {
        sink_is_terminal = console_sink_is_terminal(sink) ? 1 : 0;
    }
    return sink_is_terminal == 1;
}

bool fill_input() {
    input_pos = 0;
    input_length = 0;
    if (input_can_seek < 0) {
        input_can_seek = console_input_can_seek() ? 1 : 0;
    }
    if (!input_ended) {
        input_length = read_console_bytes(input_buffer, input_can_seek == 1 ? input_size : 1);
        input_ended = input_length == 0;
    }
    assert(input_length <= input_size);
    return input_length > 0;
}

int next_input_byte() {
    if (input_pos >= input_length && !fill_input()) {
        return -1;
    }
    input_taken = true;
    return input_buffer[input_pos++];
}

void write_out(const char* bytes, std::size_t count) {
    if (sink == ConsoleSink::nowhere || count == 0) {
        return;
    }
    write_console_bytes(sink, bytes, count);
    wrote_output = wrote_output || sink == ConsoleSink::standard_output;
}

// Whether `name`, when known, is a file of the run that `which` leads to:
// one it is redirected into, or, for the output, its own pipe.
bool leads_to(ConsoleSink which, const char* name, bool is_output) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    if (which == ConsoleSink::standard_output) {
        return standard_output_is_named(name) || (is_output && standard_output_pipe_is_named(name));
    }
    return standard_error_is_named(name) || (is_output && standard_error_pipe_is_named(name));
}

bool leads_to_run_file(ConsoleSink which) {
    const bool named_word =
        which == ConsoleSink::standard_output ? output_is_named_word : error_is_named_word;
    return named_word || leads_to(which, run_input_name, false) ||
           leads_to(which, run_output_name, true);
}

// From here on the text goes to standard error, or nowhere when that is a
// file of the run as well.
void send_to_standard_error() {
    sink = leads_to_run_file(ConsoleSink::standard_error) ? ConsoleSink::nowhere
                                                          : ConsoleSink::standard_error;
    sink_is_terminal = -1;
}

// Every way held text gets out passes here: standard output is first
// tested against the run's names known by now and the command line's
// words, so that no end of the run, early or not, writes the console into
// its input or its output.
void end_hold() {
    if (sink == ConsoleSink::standard_output && leads_to_run_file(ConsoleSink::standard_output)) {
        send_to_standard_error();
    }
    hold = Hold::none;
}

void let_out_held_text() {
    end_hold();
    console_flush();
}

// Before a read of standard input: under a pipe's hold the text waits on
// while the answer is there already, as nobody can be waiting for this
// prompt; otherwise it goes out (as far as a hold lets it).
void flush_before_reading() {
    if (hold == Hold::until_waiting) {
        if (input_pos < input_length || input_ended || !console_input_would_wait()) {
            return;
        }
        let_out_held_text();
        hold = Hold::until_waiting;
        return;
    }
    console_flush();
}

}  // namespace

void console_hold_if_kept(const char* input_name, const char* output_name) {
    run_input_name = input_name;
    run_output_name = output_name;
    hold = console_output_keeps_data() ? Hold::until_ended
           : console_output_is_pipe()  ? Hold::until_waiting
                                       : Hold::none;
}

void console_keep_out_of(const char* word) {
    // Without a hold nothing waits, and standard output is no file that
    // keeps data: no name can lead to it.
    if (hold == Hold::none) {
        return;
    }
    output_is_named_word =
        output_is_named_word || leads_to(ConsoleSink::standard_output, word, false);
    error_is_named_word = error_is_named_word || leads_to(ConsoleSink::standard_error, word, false);
}

void console_end_hold() {
    end_hold();
}

void console_turn_away() {
    output_length = 0;
    hold = Hold::none;
    send_to_standard_error();
}

bool console_wrote_output() {
    return wrote_output;
}

void console_leave_standard_output() {
    if (sink == ConsoleSink::standard_output) {
        send_to_standard_error();
    }
}

void console_write(const char* text, std::size_t length) {
    if (output_length + length >= output_size) {
        // Held text that outgrows the buffer goes out: only the ends before
        // both files are named (help pages, option errors naming an
        // argument of any length) print that much before the check.
        let_out_held_text();
    }
    if (length >= output_size) {
        write_out(text, length);
        return;
    }
    std::memcpy(output_buffer + output_length, text, length);
    output_length += length;
    assert(output_length <= output_size);
    if (output_is_terminal() && std::memchr(text, '\n', length) != nullptr) {
        console_flush();
    }
}

namespace {

// The bytes of the control character at `at`, or 0 when there is none: a
// C0 control (below 32) or DEL as one byte, a C1 control (U+0080 to
// U+009F) as UTF-8's two, and a lone byte 0x80 to 0x9F that no valid
// sequence holds, which a terminal set to a single-byte code takes as C1.
// `length` is that of the valid UTF-8 sequence at `at`, 0 for none.
std::size_t control_length(const unsigned char* at, std::size_t length) {
    const unsigned char lead = at[0];
    if (length == 1) {
        return lead < 32 || lead == 127 ? 1 : 0;
    }
    if (length == 2) {
        return lead == 0xC2 && at[1] <= 0x9F ? 2 : 0;
    }
    return length == 0 && lead >= 0x80 && lead <= 0x9F ? 1 : 0;
}

}  // namespace

// A name on a terminal shows each control character as '?', as ls does, so
// that a name cannot move the cursor, clear the screen or retitle the
// window (the C1 CSI, U+009B, is ESC [ in one); every other character, and
// every other byte, goes out as it is. Anywhere else the name is written
// byte for byte.
void console_write_name(const char* name) {
    if (!output_is_terminal()) {
        console_write(name);
        return;
    }
    const auto* run = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* at = run;
    const unsigned char* const end = run + std::strlen(name);
    while (at < end) {
        // A surrogate's form is no sequence here: its bytes are looked at
        // one by one, and a lone 0x80 to 0x9F among them shows as '?'.
        const std::size_t length =
            utf8_sequence_length(at, static_cast<std::size_t>(end - at), Surrogates::malformed);
        const std::size_t control = control_length(at, length);
        if (control == 0) {
            // A continuation byte inside a valid sequence is never taken
            // for a control: the sequence is stepped over whole.
            at += length == 0 ? 1 : length;
            continue;
        }
        console_write(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
        console_write("?", 1);
        at += control;
        run = at;
    }
    console_write(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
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
            console_write_name(va_arg(arguments, const char*));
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
    if (hold != Hold::none) {
        return;
    }
    write_out(output_buffer, output_length);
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
    flush_before_reading();
    return next_input_byte();
}

LineRead console_read_line(char* buffer, std::size_t size) {
    flush_before_reading();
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
            // The byte that did not fit is still in the buffer: it stays
            // unread with the rest of the line.
            --input_pos;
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

bool console_input_in_place() {
    return input_in_place;
}

bool console_took_input() {
    return input_taken;
}

void console_give_back_input() {
    if (input_can_seek != 1) {
        return;  // read a byte at a time: nothing was read ahead
    }
    if (input_pos < input_length && !give_back_console_input(input_length - input_pos)) {
        input_in_place = false;
    }
    input_pos = 0;
    input_length = 0;
}

}  // namespace quadrix
