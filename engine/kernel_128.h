// What the two 128-bit kernels (SSSE3 and NEON) share: a full line in
// blocks of 16 characters, the byte-shuffle tables that compress a block's
// alphabet characters into the held values (engine/held_values.h), and the
// walk back to the end of the last group decoded. Plain data and scalar
// code: each kernel's vector steps are its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/format.h"
#include "engine/held_values.h"

namespace quadrix::kernel_128 {

// ---- A line in 16-character blocks -------------------------------------
//
// A block is 16 characters, four groups, 12 bytes. A full line of 60 is
// four blocks: characters 0, 16 and 32, and the last one ending with the
// line, from character 44 (byte 33), which shares one group (characters 44
// to 47) with the third and writes it twice, the same both times.
inline constexpr std::size_t block = 16;
inline constexpr std::size_t block_groups = block / 4;
inline constexpr std::size_t block_bytes = 3 * block_groups;
inline constexpr std::size_t last_block_text = line_length - block;
inline constexpr std::size_t last_block_bytes = last_block_text / 4 * 3;
static_assert(last_block_text % 4 == 0 && last_block_text <= 3 * block,
              "the last block starts on a group and leaves no gap");
static_assert(last_block_text == 44 && last_block_bytes == 33);

// Encoding reads 16 bytes for a block's 12: the last block of a line is
// loaded from the line's end back, its groups 4 bytes into the load.
inline constexpr std::size_t last_load_bytes = line_bytes - 16;
inline constexpr std::size_t last_load_skip = last_block_bytes - last_load_bytes;
static_assert(last_load_skip == 4 && 2 * block_bytes + 16 <= line_bytes);

// A full line decodes in one step where its four loads and a CR LF after it
// can be read and the last block's 16-byte store fits (12 bytes and 4
// spare).
inline constexpr std::size_t line_step_input = line_length + 2;
inline constexpr std::size_t line_step_output = last_block_bytes + 16;

// ---- Compressing a block: the alphabet characters kept, in order --------
//
// For each 8-bit mask (bit set: keep the byte), the places of the kept
// bytes in order, for a byte shuffle: one table for the low 8 bytes of a
// block, one for the high 8. The two shuffled halves are stored one after
// the other, the second where the count of the first says (the method of
// Daniel Lemire, "How quickly can you remove spaces from a string?", 2017).
// The counts come from a table too, so that no bit-count instruction is
// needed.
struct Compaction {
    std::uint64_t low[256];
    std::uint64_t high[256];
    unsigned char kept[256];  // bits set in the mask
};

constexpr std::uint64_t kept_places(unsigned mask, unsigned first_place) {
    std::uint64_t shuffle = 0;
    unsigned kept = 0;
    for (unsigned place = 0; place < 8; ++place) {
        if ((mask >> place & 1u) != 0) {
            shuffle |= std::uint64_t{first_place + place} << (8 * kept++);
        }
    }
    return shuffle;
}

constexpr Compaction make_compaction() {
    Compaction table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        table.low[mask] = kept_places(mask, 0);
        table.high[mask] = kept_places(mask, 8);
        unsigned kept = 0;
        for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
            ++kept;
        }
        table.kept[mask] = static_cast<unsigned char>(kept);
    }
    return table;
}

alignas(64) inline constexpr Compaction compaction = make_compaction();
static_assert(compaction.low[0xFF] == 0x0706050403020100ull);
static_assert(compaction.low[0xA5] == 0x07050200u);
static_assert(compaction.high[0x81] == 0x0F08u);
static_assert(compaction.kept[0xA5] == 4 && compaction.kept[0xFF] == 8 && compaction.kept[0] == 0);

// A held step takes two blocks and packs up to two blocks of held values.
using Held = HeldValues<block, 2>;

// Where the last group before `pos` ends, with `held` alphabet characters
// after it before `pos`: right after its fourth character.
inline std::size_t end_of_last_group(const unsigned char* in, std::size_t pos, std::size_t held) {
    for (; held > 0; --pos) {
        if (in_alphabet(in[pos - 1])) {
            --held;
        }
    }
    while (!in_alphabet(in[pos - 1])) {
        --pos;
    }
    return pos;
}

}  // namespace quadrix::kernel_128
