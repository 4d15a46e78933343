#include <windows.h>

#include <cassert>
#include <cstring>

#include "platform/console_host.h"
#include "platform/windows/file_write.h"
#include "platform/windows/unicode.h"

namespace quadrix {
namespace {

// A console takes and gives UTF-16 text (WriteConsoleW, ReadConsoleW); the
// program's text is UTF-8. A pipe or a file takes and gives the UTF-8 bytes
// themselves. Whether a handle is a console is asked at each use: it is
// cheap, and a test may put another handle in place.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// Console output, decoded a part at a time: to a console window as UTF-16,
// to a pipe or a file as UTF-8 again, so that what is not valid UTF-8 there
// (bytes of a typed name, a lone surrogate of a name from the command line)
// is U+FFFD as on the screen, never passed on. A character cut by the end
// of one write is finished by the next.
ScreenDecoder screen_decoder;
ScreenDecoder text_decoder;
constexpr std::size_t screen_part_size = 4096;
wchar_t screen_part[screen_part_size];
char text_part[screen_part_size * utf8_per_wide_unit];

bool put_on_console(HANDLE console, std::size_t units) {
    std::size_t done = 0;
    while (done < units) {
        DWORD written = 0;
        if (!::WriteConsoleW(console, screen_part + done, static_cast<DWORD>(units - done),
                             &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool put_as_utf8(HANDLE output, std::size_t units) {
    // Fits: each unit takes at most utf8_per_wide_unit bytes.
    const std::size_t length = wide_to_utf8(screen_part, units, text_part, sizeof text_part);
    assert(length <= sizeof text_part);
    // The line ends are CR LF already.
    return write_to_handle(output, reinterpret_cast<const unsigned char*>(text_part), length,
                           false);
}

void write_decoded(HANDLE output, bool console, const unsigned char* bytes, std::size_t count) {
    ScreenDecoder& decoder = console ? screen_decoder : text_decoder;
    while (count > 0) {
        std::size_t used = 0;
        const std::size_t units =
            decode_for_screen(decoder, bytes, count, screen_part, screen_part_size, used);
        bytes += used;
        count -= used;
        if (!(console ? put_on_console(output, units) : put_as_utf8(output, units))) {
            return;  // nowhere left to tell it
        }
    }
}

// Console input: a typed line as ReadConsoleW hands it over (with its
// CR LF), kept as UTF-8 and given out as the caller asks for bytes.
constexpr std::size_t typed_units_size = 1024;
wchar_t typed_units[typed_units_size];
// A high surrogate that ended one read, waiting for its partner.
wchar_t held_surrogate = 0;
char typed_bytes[typed_units_size * utf8_per_wide_unit];
std::size_t typed_pos = 0;
std::size_t typed_length = 0;
// Whether the next unit read begins a line: a line that begins with Ctrl-Z
// is the end of the input, as ReadFile has it on a console.
bool at_line_start = true;

bool read_typed_line(HANDLE console) {
    typed_pos = 0;
    typed_length = 0;
    std::size_t units = 0;
    if (held_surrogate != 0) {
        typed_units[units++] = held_surrogate;
        held_surrogate = 0;
    }
    DWORD got = 0;
    if (!::ReadConsoleW(console, typed_units + units, static_cast<DWORD>(typed_units_size - units),
                        &got, nullptr) ||
        (got == 0 && units == 0)) {
        return false;
    }
    if (at_line_start && units == 0 && typed_units[0] == 0x1A) {
        return false;
    }
    units += got;
    // The partner of a last high surrogate comes with the next read.
    const unsigned last = static_cast<unsigned>(typed_units[units - 1]) & 0xFFFF;
    if (units > 1 && last >= 0xD800 && last <= 0xDBFF) {
        held_surrogate = typed_units[--units];
    }
    at_line_start = typed_units[units - 1] == L'\n';
    // Fits: each unit takes at most utf8_per_wide_unit bytes.
    typed_length = wide_to_utf8(typed_units, units, typed_bytes, sizeof typed_bytes);
    return typed_length > 0;
}

// Answers through a pipe or from a file may begin with a byte-order mark,
// as several Windows tools write one; it is part of no name, so one at the
// very start of standard input is dropped. The bytes read while looking
// for it are handed out before any others.
constexpr unsigned char byte_order_mark[] = {0xEF, 0xBB, 0xBF};
unsigned char lead_bytes[sizeof byte_order_mark];
// Invariant: lead_pos <= lead_length <= sizeof lead_bytes.
std::size_t lead_pos = 0;
std::size_t lead_length = 0;
bool lead_checked = false;

// Reads one byte at a time while the bytes are the mark's, so that no byte
// after the first that differs is taken from a pipe.
void drop_byte_order_mark(HANDLE input) {
    lead_checked = true;
    while (lead_length < sizeof byte_order_mark) {
        DWORD got = 0;
        if (!::ReadFile(input, lead_bytes + lead_length, 1, &got, nullptr) || got == 0) {
            return;
        }
        ++lead_length;
        if (lead_bytes[lead_length - 1] != byte_order_mark[lead_length - 1]) {
            return;
        }
    }
    lead_length = 0;
}

HANDLE handle_of(ConsoleSink sink) {
    return ::GetStdHandle(sink == ConsoleSink::standard_error ? STD_ERROR_HANDLE
                                                              : STD_OUTPUT_HANDLE);
}

}  // namespace

// A console window, not just any character device (NUL is one too).
bool console_sink_is_terminal(ConsoleSink sink) {
    return is_console(handle_of(sink));
}

bool console_output_keeps_data() {
    return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_DISK;
}

// No name leads to standard output's own pipe here, so no text need wait
// for the output's name.
bool console_output_is_pipe() {
    return false;
}

// Asked only under a pipe's hold, which is never taken here.
bool console_input_would_wait() {
    return true;
}

// Standard output and error are text: "\n" goes out as CR LF.
void write_console_bytes(ConsoleSink sink, const char* bytes, std::size_t count) {
    const HANDLE output = handle_of(sink);
    write_decoded(output, is_console(output), reinterpret_cast<const unsigned char*>(bytes), count);
}

// A pipe or a file gives its bytes as they are, but for a byte-order mark
// at their start; ReadFile ends them with a read of nothing or
// ERROR_BROKEN_PIPE.
std::size_t read_console_bytes(unsigned char* buffer, std::size_t size) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (typed_pos == typed_length && is_console(input) && !read_typed_line(input)) {
        return 0;
    }
    if (typed_pos < typed_length) {
        const std::size_t count = size < typed_length - typed_pos ? size : typed_length - typed_pos;
        std::memcpy(buffer, typed_bytes + typed_pos, count);
        typed_pos += count;
        return count;
    }
    if (!lead_checked) {
        drop_byte_order_mark(input);
    }
    if (lead_pos < lead_length) {
        const std::size_t count = size < lead_length - lead_pos ? size : lead_length - lead_pos;
        std::memcpy(buffer, lead_bytes + lead_pos, count);
        lead_pos += count;
        assert(lead_pos <= lead_length);
        return count;
    }
    DWORD got = 0;
    if (!::ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return 0;
    }
    return got;
}

bool console_input_can_seek() {
    return ::GetFileType(::GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_DISK;
}

bool give_back_console_input(std::size_t count) {
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(count);
    return ::SetFilePointerEx(::GetStdHandle(STD_INPUT_HANDLE), back, nullptr, FILE_CURRENT) != 0;
}

long long console_clock_ms() {
    return static_cast<long long>(::GetTickCount64());
}

}  // namespace quadrix
