// Tables of the bulk kernels, made from the alphabet at compile time.
#pragma once

#include <cstdint>

#include "engine/code_tables.h"

namespace quadrix {

// The two characters of each 12-bit value, first character first.
struct EncodePairs {
    unsigned char text[4096][2];
};

constexpr EncodePairs make_encode_pairs() {
    EncodePairs pairs{};
    for (unsigned value = 0; value < 4096; ++value) {
        pairs.text[value][0] = static_cast<unsigned char>(alphabet[value >> 6]);
        pairs.text[value][1] = static_cast<unsigned char>(alphabet[value & 0x3Fu]);
    }
    return pairs;
}

inline constexpr EncodePairs encode_pairs = make_encode_pairs();

// Marks a group with a character outside the alphabet: above any 24-bit group.
inline constexpr std::uint32_t outside_group = 1u << 24;

// For each of the four places of a group: the character's 6-bit value moved
// to its place in the group's 24 bits, or outside_group. The four entries
// of a group or-ed together give its three bytes, or a value of
// outside_group or more.
struct GroupTables {
    std::uint32_t place[4][256];
};

constexpr GroupTables make_group_tables() {
    GroupTables tables{};
    for (auto& place : tables.place) {
        for (std::uint32_t& entry : place) {
            entry = outside_group;
        }
    }
    for (std::uint32_t value = 0; value < 64; ++value) {
        const auto code = static_cast<unsigned char>(alphabet[value]);
        for (unsigned place = 0; place < 4; ++place) {
            tables.place[place][code] = value << (18 - 6 * place);
        }
    }
    return tables;
}

inline constexpr GroupTables group_tables = make_group_tables();

constexpr bool in_alphabet(unsigned char code) {
    return group_tables.place[3][code] != outside_group;
}

}  // namespace quadrix
