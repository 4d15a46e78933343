// Names and console text between the program's UTF-8 and Windows' UTF-16.
// Inside the program every name is UTF-8, as on POSIX; only the calls into
// Windows see UTF-16. No conversion here goes through a code page, so no
// character is ever mapped to a look-alike ("best fit").
#pragma once

#include <cstddef>

#include "platform/utf8_sequence.h"

namespace quadrix {

// Longest path Windows takes, in UTF-16 units, its terminating NUL included.
inline constexpr std::size_t wide_path_size = 32768;

// `name` as the UTF-16 text Windows opens, into `wide` (room for `capacity`
// units, the NUL included). False when `name` is not valid UTF-8 or does not
// fit: such a name leads to no file at all.
bool name_to_wide(const char* name, wchar_t* wide, std::size_t capacity);

// Appends `count` UTF-16 units as UTF-8 to `out` (room for `room` bytes).
// A surrogate without its partner (Windows lets one into a name or a
// command line) becomes the 3-byte form of its value: not valid UTF-8, so
// that the name opens nothing rather than some other file. Returns the
// bytes written, or `room` + 1 when they do not fit (nothing is cut).
std::size_t wide_to_utf8(const wchar_t* wide, std::size_t count, char* out, std::size_t room);

// The most UTF-8 bytes one UTF-16 unit can become.
inline constexpr std::size_t utf8_per_wide_unit = 3;

// Decoding UTF-8 for the console, a piece at a time: a sequence cut by the
// end of one piece is finished with the next. Each byte that is not part
// of a valid sequence, each sequence cut short, and each surrogate (the
// 3-byte form wide_to_utf8 keeps a lone one in) shows as one U+FFFD. The
// screen takes the result as UTF-16; a pipe or a file as UTF-8 again.
struct ScreenDecoder {
    unsigned code_point = 0;  // the bits of the sequence so far
    int needed = 0;           // continuation bytes still to come; 0 between characters
    // The range the next continuation byte must be in (utf8_sequence.h).
    unsigned char lowest = continuation_lowest;
    unsigned char highest = continuation_highest;
};

// Decodes `bytes` into `wide` (room for `room` units, at least 2) and
// returns the units written; `used` is set to the bytes taken, which may
// be fewer than `count` when `wide` is full. A sequence still incomplete
// at the end of `bytes` is kept in `decoder` for the next piece. Each "\n"
// becomes CR LF, the console's line end; "\r" and "\b" stay single.
std::size_t decode_for_screen(ScreenDecoder& decoder, const unsigned char* bytes, std::size_t count,
                              wchar_t* wide, std::size_t room, std::size_t& used);

}  // namespace quadrix
