// The one table of well-formed UTF-8 (RFC 3629): a sequence's length by its
// lead byte, and the range its first continuation byte must be in, which
// keeps out overlong forms, surrogates and values above U+10FFFF. All that
// walks UTF-8 a sequence at a time reads it here: the names shown on a
// terminal (platform/console.cpp) and the console text decoded for a
// Windows console (platform/windows/unicode.cpp).
#pragma once

#include <cstddef>

namespace quadrix {

// What the 3-byte form of a surrogate (ED A0..BF xx) counts as.
enum class Surrogates {
    // No sequence: its bytes are looked at one by one, as in any text that
    // is not UTF-8 (a name shown on a terminal).
    malformed,
    // One sequence of three bytes, which the caller shows as it decides: a
    // lone surrogate of a Windows name is kept in that form.
    one_sequence,
};

// What the lead byte of a sequence says.
struct Utf8Lead {
    int continuations;     // bytes that follow it: 0 for ASCII, -1 when none begins with it
    unsigned char lowest;  // the range the first continuation byte must be in
    unsigned char highest;
    unsigned bits;  // the lead's bits of the code point
};

// Every continuation byte after the first is in this range.
inline constexpr unsigned char continuation_lowest = 0x80;
inline constexpr unsigned char continuation_highest = 0xBF;

Utf8Lead read_utf8_lead(unsigned char lead, Surrogates surrogates);

// The bytes of the well-formed sequence at the start of `bytes`, of which
// `count` are there: 1 for ASCII, 0 when none begins there or the end cuts
// it short.
std::size_t utf8_sequence_length(const unsigned char* bytes, std::size_t count,
                                 Surrogates surrogates);

}  // namespace quadrix
