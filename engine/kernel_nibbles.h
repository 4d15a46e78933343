// The 16-entry tables of the x86 vector kernels (AVX2 and SSSE3), after
// the method of Wojciech Muła and Daniel Lemire, "Faster Base64 Encoding
// and Decoding Using AVX2 Instructions" (ACM Transactions on the Web,
// 2018): a byte shuffle looks a value's class up to make its character, or
// a character's two nibbles to tell whether it is in the alphabet and what
// to add to make its value. Made from the format and checked against it at
// compile time. Also the lane constants both build their multipliers from.
#pragma once

#include "engine/format.h"

namespace quadrix::nibbles {

// A 32-bit lane of two 16-bit halves, `low` first in memory.
constexpr int lane32(unsigned low, unsigned high) {
    return static_cast<int>(low | high << 16);
}

// A 16-bit lane of two bytes, `first` first in memory.
constexpr short lane16(unsigned first, unsigned second) {
    return static_cast<short>(first | second << 8);
}

// One 16-entry shuffle table.
struct Nibbles {
    signed char entry[16];
};

constexpr unsigned char low_nibble(unsigned char code) {
    return code & 0x0Fu;
}

constexpr unsigned char high_nibble(unsigned char code) {
    return static_cast<unsigned char>(code >> 4);
}

// Encoding: a value's class, which picks its offset to ASCII. The kernel
// computes it with a saturating subtraction of 51 (0 up to 51, 1 to 12 for
// 52 to 63), then marks the capitals (0 to 25) apart from 26 to 51 as 13.
inline constexpr unsigned char last_lower_case_value = 51;
inline constexpr unsigned char capital_class = 13;

constexpr unsigned value_class(unsigned value) {
    return value < 26                       ? capital_class
           : value <= last_lower_case_value ? 0
                                            : value - last_lower_case_value;
}

// What each class adds to a value to make its character.
inline constexpr Nibbles character_offsets = {{
    'a' - 26,  // 26 to 51
    '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
    '0' - 52,  // 52 to 61
    '+' - 62,  // 62
    '/' - 63,  // 63
    'A' - 0,   // 0 to 25
    0, 0,      // no class
}};

constexpr bool offsets_give_the_alphabet() {
    for (unsigned value = 0; value < 64; ++value) {
        const int code = static_cast<int>(value) + character_offsets.entry[value_class(value)];
        if (code != alphabet[value]) {
            return false;
        }
    }
    return true;
}
static_assert(offsets_give_the_alphabet());

// Decoding: a character is in the alphabet when the entries of its low and
// its high nibble share a bit. Each bit stands for a set of rows (high
// nibbles) and is put on every low nibble that row allows. The low nibble's
// entry is looked up by the character itself, whose high bit gives 0
// (pshufb's rule), so that characters from 0x80 up are outside with no
// mask taken first.
inline constexpr unsigned char punctuation_row = 0x01;  // 0x2_: only '+' and '/'
inline constexpr unsigned char digit_row = 0x02;        // 0x3_: only 0x30 to 0x39
inline constexpr unsigned char letter_row_1 = 0x04;     // 0x4_ and 0x6_: all but 0x_0
inline constexpr unsigned char letter_row_2 = 0x08;     // 0x5_ and 0x7_: only 0x_0 to 0x_A

constexpr Nibbles make_high_classes() {
    Nibbles table{};
    for (unsigned char row = 0; row < 16; ++row) {
        const unsigned char bit = row == 2               ? punctuation_row
                                  : row == 3             ? digit_row
                                  : row == 4 || row == 6 ? letter_row_1
                                  : row == 5 || row == 7 ? letter_row_2
                                                         : 0;
        table.entry[row] = static_cast<signed char>(bit);
    }
    return table;
}

constexpr Nibbles make_low_classes() {
    Nibbles table{};
    for (unsigned char low = 0; low < 16; ++low) {
        unsigned char bits = 0;
        if (low == low_nibble('+') || low == low_nibble('/')) {
            bits |= punctuation_row;
        }
        if (low <= 9) {
            bits |= digit_row;
        }
        if (low != 0) {
            bits |= letter_row_1;
        }
        if (low <= 0xA) {
            bits |= letter_row_2;
        }
        table.entry[low] = static_cast<signed char>(bits);
    }
    return table;
}

inline constexpr Nibbles low_classes = make_low_classes();
inline constexpr Nibbles high_classes = make_high_classes();

constexpr bool outside_by_nibbles(unsigned char code) {
    const signed char low_entry =
        code >= 0x80 ? static_cast<signed char>(0) : low_classes.entry[low_nibble(code)];
    return (low_entry & high_classes.entry[high_nibble(code)]) == 0;
}

// What each row adds to a character to make its value. '/' shares row 2
// with '+', so the kernel moves it to row 1, which has no character.
inline constexpr unsigned char slash_row = 1;
inline constexpr Nibbles value_offsets = {{
    0,
    63 - '/',  // '/', moved here
    62 - '+',  // '+'
    52 - '0',  // digits
    0 - 'A',
    0 - 'A',  // 'A' to 'Z'
    26 - 'a',
    26 - 'a',  // 'a' to 'z'
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
}};

constexpr unsigned char value_row(unsigned char code) {
    return code == '/' ? slash_row : high_nibble(code);
}

constexpr bool nibbles_match_the_reverse_table() {
    for (unsigned code = 0; code < 256; ++code) {
        const auto c = static_cast<unsigned char>(code);
        if (outside_by_nibbles(c) != !in_alphabet(c)) {
            return false;
        }
        if (in_alphabet(c) &&
            ((c + value_offsets.entry[value_row(c)]) & 0xFF) != reverse_table.value[c]) {
            return false;
        }
    }
    return true;
}
static_assert(nibbles_match_the_reverse_table());

}  // namespace quadrix::nibbles
