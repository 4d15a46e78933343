// The compaction tables of the SIMD decoders' compress step, which keeps a
// block's alphabet characters, in order, for the held values
// (engine/held_values.h). Plain data, made and checked at compile time.
#pragma once

#include <cstdint>

namespace quadrix {

// For each 8-bit mask (bit set: keep the byte), the places of the kept
// bytes in order, for a byte shuffle: one table for the low 8 bytes of a
// block (or of a 128-bit lane), one for the high 8, side by side (4 KiB,
// which stays in the first-level cache whatever the noise). The two
// shuffled halves are stored one after the other, the second where the
// count of the first says (the method of Daniel Lemire, "How quickly can
// you remove spaces from a string?", 2017).
// The counts come from a table too, for kernels that are to run without a
// bit-count instruction.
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

}  // namespace quadrix
