// The alphabet of the encoded text and its reverse table.
#pragma once

namespace quadrix {

inline constexpr char alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// decode_table entry of every byte value outside the alphabet.
inline constexpr unsigned char not_in_alphabet = 0xFF;

// A character's 6-bit value, indexed by its code; not_in_alphabet elsewhere.
extern unsigned char decode_table[256];

void build_decode_table();

}  // namespace quadrix
