// The encoded text's format, in one place: the alphabet and its reverse,
// the geometry of a line, and the bit layout of a group. Every table of the
// codec and of the kernels is derived from what is written here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quadrix {

inline constexpr char alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof alphabet == 64 + 1);

// Reverse table entry of every byte value outside the alphabet.
inline constexpr unsigned char not_in_alphabet = 0xFF;

// A character's 6-bit value, indexed by its code; not_in_alphabet elsewhere.
struct ReverseTable {
    unsigned char value[256];
};

constexpr ReverseTable make_reverse_table() {
    ReverseTable table{};
    for (unsigned char& entry : table.value) {
        entry = not_in_alphabet;
    }
    for (unsigned char i = 0; i < 64; ++i) {
        table.value[static_cast<unsigned char>(alphabet[i])] = i;
    }
    return table;
}

inline constexpr ReverseTable reverse_table = make_reverse_table();

// The table holds each of the 64 characters' value and nothing else.
constexpr bool reverses_the_alphabet(const ReverseTable& table) {
    int members = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned value = table.value[code];
        if (value != not_in_alphabet) {
            if (value > 63 || static_cast<unsigned char>(alphabet[value]) != code) {
                return false;
            }
            ++members;
        }
    }
    return members == 64;
}
static_assert(reverses_the_alphabet(reverse_table));

constexpr bool in_alphabet(unsigned char code) {
    return reverse_table.value[code] != not_in_alphabet;
}

// ---- Line geometry ----------------------------------------------------

// Encoded characters on a full line; a line feed follows each full line.
inline constexpr std::int16_t line_length = 60;
// Whole groups on a full line, the input bytes they take and the bytes
// written for the line: its characters and the line feed.
inline constexpr std::size_t groups_per_line = line_length / 4;
inline constexpr std::size_t line_bytes = 3 * groups_per_line;
inline constexpr std::size_t line_text_bytes = line_length + 1;
static_assert(line_length % 4 == 0, "a full line holds whole groups only");
static_assert(line_bytes == 45 && line_text_bytes == 61);

// The vector kernels cover a full line with two steps of 32 characters (24
// bytes), the second one ending with the line: it starts at character 28,
// byte 21, and the four characters 28 to 31 (one group) are in both.
inline constexpr std::size_t step_text = 32;
inline constexpr std::size_t step_bytes = step_text / 4 * 3;
inline constexpr std::size_t second_step_text = line_length - step_text;
inline constexpr std::size_t second_step_bytes = second_step_text / 4 * 3;
static_assert(step_text % 4 == 0 && second_step_text % 4 == 0,
              "both steps start on a group boundary");
static_assert(second_step_text <= step_text && line_length <= 2 * step_text,
              "the two steps leave no gap in the line");
static_assert(second_step_text == 28 && second_step_bytes == 21);

// ---- Bit layout of a group --------------------------------------------
//
// A group is 24 bits, most significant first. Its three bytes (a, b, c)
// and its four 6-bit values (A, B, C, D) share them like this:
//
//   bytes   aaaaaaaa bbbbbbbb cccccccc
//   values  AAAAAABB BBBBCCCC CCDDDDDD
//
// Every codec and kernel of the program follows this layout; the comments
// of the vector kernel draw its shuffles and multiplies in the same letters.

// Where the value at `place` (0 to 3) sits in the group's bits.
constexpr unsigned value_shift(int place) {
    return static_cast<unsigned>(18 - 6 * place);
}

// Where the byte at `place` (0 to 2) sits in the group's bits.
constexpr unsigned byte_shift(int place) {
    return static_cast<unsigned>(16 - 8 * place);
}

// The group of three bytes (only their low 8 bits count).
constexpr std::uint32_t group_of_bytes(unsigned b0, unsigned b1, unsigned b2) {
    return ((b0 & 0xFFu) << byte_shift(0)) | ((b1 & 0xFFu) << byte_shift(1)) |
           ((b2 & 0xFFu) << byte_shift(2));
}

// The group of four 6-bit values (only their low 6 bits count).
constexpr std::uint32_t group_of_values(unsigned v0, unsigned v1, unsigned v2, unsigned v3) {
    return ((v0 & 0x3Fu) << value_shift(0)) | ((v1 & 0x3Fu) << value_shift(1)) |
           ((v2 & 0x3Fu) << value_shift(2)) | ((v3 & 0x3Fu) << value_shift(3));
}

constexpr unsigned group_value(std::uint32_t group, int place) {
    return (group >> value_shift(place)) & 0x3Fu;
}

constexpr unsigned group_byte(std::uint32_t group, int place) {
    return (group >> byte_shift(place)) & 0xFFu;
}

// Tie the layout down where the compiler can check it.
static_assert(group_of_bytes(0xFF, 0, 0) == group_of_values(63, 48, 0, 0));
static_assert(group_of_bytes(0, 0xFF, 0) == group_of_values(0, 15, 60, 0));
static_assert(group_of_bytes(0, 0, 0xFF) == group_of_values(0, 0, 3, 63));
static_assert(group_value(group_of_bytes('a', 'b', 'c'), 0) == 24);  // "abc" is "YWJj"
static_assert(group_byte(group_of_values(24, 22, 9, 35), 2) == 'c');

}  // namespace quadrix
