// The NEON kernel: 12 bytes to 16 characters, and 16 characters to 12
// bytes, per step, on arm64, where every processor has NEON.
//
// It follows the vector method of Wojciech Muła and Daniel Lemire, "Faster
// Base64 Encoding and Decoding Using AVX2 Instructions" (ACM Transactions
// on the Web, 2018), as the x86 kernels do, with what NEON offers in their
// place: a byte shuffle (tbl) spreads a group's bytes into four lanes and
// shifts by lane take each 6-bit value out; packing back is two shifts
// and inserts (sli). Where the x86 kernels classify characters by their
// two nibbles, NEON's tbl and tbx look up 64 entries at once (four
// registers), so a value is one look-up of the alphabet, and a character's
// value or its mark outside the alphabet two look-ups of the reverse table's
// first 128 entries. The code is this program's.
#include "engine/kernel_registry.h"

#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

#include <arm_neon.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/compaction.h"
#include "engine/decode_loop.h"
#include "engine/format.h"
#include "engine/held_values.h"
#include "engine/kernel_128.h"
#include "engine/kernel_portable.h"
#include "engine/line_step.h"

namespace quadrix {
namespace {

using namespace kernel_128;

// ---- Tables, from the format ------------------------------------------

// The first 128 entries of the reverse table, split into the two halves
// that tbx looks up: 6-bit values, and not_in_alphabet elsewhere. Every
// byte from 128 up is outside the alphabet.
constexpr bool nothing_from_128_up_is_in_the_alphabet() {
    for (unsigned code = 128; code < 256; ++code) {
        if (in_alphabet(static_cast<unsigned char>(code))) {
            return false;
        }
    }
    return true;
}
static_assert(nothing_from_128_up_is_in_the_alphabet());
static_assert(not_in_alphabet > 63, "one comparison tells the mark from every value");

// Four registers of 16 table entries, loaded from `entries`.
uint8x16x4_t table_64(const unsigned char* entries) {
    return uint8x16x4_t{{vld1q_u8(entries), vld1q_u8(entries + 16), vld1q_u8(entries + 32),
                         vld1q_u8(entries + 48)}};
}

const unsigned char* alphabet_entries() {
    return reinterpret_cast<const unsigned char*>(alphabet);
}

// A 32-bit lane of two 16-bit halves, `low` first in memory.
uint16x8_t halves(unsigned low, unsigned high) {
    return vreinterpretq_u16_u32(vdupq_n_u32(low | high << 16));
}

int16x8_t signed_halves(int low, int high) {
    return vreinterpretq_s16_u32(
        vdupq_n_u32(static_cast<std::uint16_t>(low) | static_cast<std::uint32_t>(high) << 16));
}

// ---- Encoding ---------------------------------------------------------

// The byte shuffle that spreads each group's bytes a b c over one 32-bit
// lane in the memory order b a c b, from `skip` bytes into a 16-byte load.
struct Spread {
    unsigned char place[16];
};

constexpr Spread make_spread(unsigned skip) {
    Spread spread{};
    for (unsigned group = 0; group < 4; ++group) {
        const unsigned first = skip + 3 * group;
        spread.place[4 * group + 0] = static_cast<unsigned char>(first + 1);
        spread.place[4 * group + 1] = static_cast<unsigned char>(first);
        spread.place[4 * group + 2] = static_cast<unsigned char>(first + 2);
        spread.place[4 * group + 3] = static_cast<unsigned char>(first + 1);
    }
    return spread;
}

constexpr Spread spreads[2] = {make_spread(0), make_spread(last_load_skip)};

// 12 bytes (4 groups) to their 16 characters: the 16 bytes at `in` are
// loaded and the groups start `skip` bytes into them (0, or
// last_load_skip for the last block of a line).
template <std::size_t skip>
uint8x16_t encode_12(const unsigned char* in, const uint8x16x4_t& characters) {
    static_assert(skip == 0 || skip == last_load_skip);
    const uint8x16_t spread = vld1q_u8(spreads[skip == 0 ? 0 : 1].place);
    // As little-endian 16-bit numbers each lane's low half is a b and its
    // high half b c (most significant bit first), and each of the four
    // 6-bit values lies within one half:
    //
    //   low half   aaaaaaaa bbbbbbbb = AAAAAABB BBBBCCCC   (A at bit 10, B at 4)
    //   high half  bbbbbbbb cccccccc = BBBBCCCC CCDDDDDD   (C at bit 6,  D at 0)
    const uint16x8_t lanes = vreinterpretq_u16_u8(vqtbl1q_u8(vld1q_u8(in), spread));
    // A and C shifted down to bit 0 of their halves, B and D up to bit 8:
    // each lane then holds the group's values as bytes, in order A B C D.
    const uint16x8_t a_c =
        vshlq_u16(vandq_u16(lanes, halves(0x3Fu << 10, 0x3Fu << 6)), signed_halves(-10, -6));
    const uint16x8_t b_d =
        vshlq_u16(vandq_u16(lanes, halves(0x3Fu << 4, 0x3Fu)), signed_halves(4, 8));
    return vqtbl4q_u8(characters, vreinterpretq_u8_u16(vorrq_u16(a_c, b_d)));
}

// A full line in four blocks, the last loaded from the line's end back;
// no load reads past the line's bytes.
void encode_lines_neon(const unsigned char* in, std::size_t lines, unsigned char* out) {
    const uint8x16x4_t characters = table_64(alphabet_entries());
    for (std::size_t line = 0; line < lines; ++line, in += line_bytes, out += line_text_bytes) {
        const uint8x16_t first = encode_12<0>(in, characters);
        const uint8x16_t second = encode_12<0>(in + block_bytes, characters);
        const uint8x16_t third = encode_12<0>(in + 2 * block_bytes, characters);
        const uint8x16_t last = encode_12<last_load_skip>(in + last_load_bytes, characters);
        vst1q_u8(out, first);
        vst1q_u8(out + block, second);
        vst1q_u8(out + 2 * block, third);
        vst1q_u8(out + last_block_text, last);
        out[line_length] = '\n';
    }
}

// Four groups a step while the 16-byte load stays within the groups'
// bytes; what is left by the portable kernel.
void encode_groups_neon(const unsigned char* in, std::size_t groups, unsigned char* out) {
    const uint8x16x4_t characters = table_64(alphabet_entries());
    for (; 3 * groups >= 16; groups -= block_groups, in += block_bytes, out += block) {
        vst1q_u8(out, encode_12<0>(in, characters));
    }
    encode_groups_portable(in, groups, out);
}

// ---- Decoding ---------------------------------------------------------

// The reverse table's halves for 0 to 63 and 64 to 127, in registers.
struct ReverseHalves {
    uint8x16x4_t low;
    uint8x16x4_t high;
};

ReverseHalves reverse_halves() {
    return ReverseHalves{table_64(reverse_table.value), table_64(reverse_table.value + 64)};
}

// The values of 16 characters, and not_in_alphabet for those outside the
// alphabet: the low half looked up by the character, the high half by the
// character with bit 6 flipped, which brings 64 to 127 to 0 to 63 and
// takes 0 to 63 out of the table's reach (tbx leaves those lanes alone).
uint8x16_t values_of(uint8x16_t codes, const ReverseHalves& reverse) {
    const uint8x16_t low = vqtbx4q_u8(vdupq_n_u8(not_in_alphabet), reverse.low, codes);
    return vqtbx4q_u8(low, reverse.high, veorq_u8(codes, vdupq_n_u8(0x40)));
}

// Whether all 16 values are in the alphabet.
bool all_inside(uint8x16_t values) {
    return vmaxvq_u8(values) <= 63;
}

// A bit for each lane that is all ones, the first lane lowest.
unsigned lane_bits(uint8x16_t lanes) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(lanes, weights);
    return vaddv_u8(vget_low_u8(bits)) | static_cast<unsigned>(vaddv_u8(vget_high_u8(bits))) << 8;
}

// A bit for each value in the alphabet.
unsigned inside_bits(uint8x16_t values) {
    return lane_bits(vcleq_u8(values, vdupq_n_u8(63)));
}

// 16 values, A B C D for each group, to the groups' 3 bytes each: 12 bytes
// at `out`, and 4 zeros after them.
void store_packed_16(uint8x16_t values, unsigned char* out) {
    // Each 16-bit lane A B (A first) to A << 6 | B; bits 14 and 15 get B's
    // low bits too, which the next step leaves out:
    //   0000AAAA AABBBBBB   and   0000CCCC CCDDDDDD
    const uint16x8_t v16 = vreinterpretq_u16_u8(values);
    const uint16x8_t pairs = vsliq_n_u16(vshrq_n_u16(v16, 8), v16, 6);
    // Each 32-bit lane of two pairs to the 24-bit group, AB << 12 | CD:
    //   ........ aaaaaaaa bbbbbbbb cccccccc
    // whose bytes lie in memory as c b a.
    const uint32x4_t w = vreinterpretq_u32_u16(pairs);
    const uint32x4_t groups = vsliq_n_u32(vshrq_n_u32(w, 16), w, 12);
    // The four groups to a b c order in the first 12 bytes (out of range gives 0).
    const uint8x16_t order = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 0xFF, 0xFF, 0xFF, 0xFF};
    vst1q_u8(out, vqtbl1q_u8(vreinterpretq_u8_u32(groups), order));
}

uint8x16_t load_16(const unsigned char* in) {
    return vld1q_u8(in);
}

// The primitives of the decode loop (engine/decode_loop.h), 16 characters
// to a block, with the reverse table's halves held in registers.
struct Neon {
    static constexpr std::size_t block = kernel_128::block;
    static constexpr std::array<std::size_t, 4> line_starts = kernel_128::line_starts;
    using Vector = uint8x16_t;
    using Mask = unsigned;

    ReverseHalves reverse = reverse_halves();

    static Vector load(const unsigned char* in) { return load_16(in); }

    // 16 characters: returns a bit for each one inside the alphabet, and
    // sets `values` to their 6-bit values.
    Mask classify(Vector codes, Vector& values) const {
        values = values_of(codes, reverse);
        return inside_bits(values);
    }

    // A line's four blocks' values; whether all are in the alphabet.
    __attribute__((always_inline)) bool classify_line(const unsigned char* in,
                                                      Vector (&values)[4]) const {
        values[0] = values_of(load_16(in), reverse);
        values[1] = values_of(load_16(in + block), reverse);
        values[2] = values_of(load_16(in + 2 * block), reverse);
        values[3] = values_of(load_16(in + last_block_text), reverse);
        return all_inside(vmaxq_u8(vmaxq_u8(values[0], values[1]), vmaxq_u8(values[2], values[3])));
    }

    static void store_packed(Vector values, unsigned char* out) { store_packed_16(values, out); }

    // The compress step: the values of `values` whose bit is set in `keep`,
    // in order, after those held; stores up to 16 bytes.
    static void compress(Vector values, Mask keep, HeldBlocks<block>& held) {
        const unsigned low = keep & 0xFFu;
        const unsigned high = keep >> 8;
        const uint8x16_t shuffle =
            vcombine_u8(vld1_u8(reinterpret_cast<const unsigned char*>(&compaction.low[low])),
                        vld1_u8(reinterpret_cast<const unsigned char*>(&compaction.high[high])));
        const uint8x16_t kept = vqtbl1q_u8(values, shuffle);
        unsigned char* const to = held.to_compress();
        vst1_u8(to, vget_low_u8(kept));
        vst1_u8(to + compaction.kept[low], vget_high_u8(kept));
        held.took(std::size_t{compaction.kept[low]} + compaction.kept[high]);
    }

    static bool holds_26(Vector codes) { return vmaxvq_u8(vceqq_u8(codes, vdupq_n_u8(26))) != 0; }

    static Mask line_feeds(Vector codes) { return lane_bits(vceqq_u8(codes, vdupq_n_u8('\n'))); }
};

DecodeRun decode_run_neon(const unsigned char* in, std::size_t length, std::size_t max_groups,
                          bool stop_at_26, unsigned char* out, std::size_t room) {
    return decode_loop::decode_run(Neon{}, in, length, max_groups, stop_at_26, out, room);
}

}  // namespace

// NEON is part of every arm64 processor.
const BulkKernel neon_kernel = {"neon", runs_everywhere, encode_lines_neon, encode_groups_neon,
                                decode_run_neon};

}  // namespace quadrix

#else

namespace quadrix {

// Not built for this CPU family: listed, but never run.
const BulkKernel neon_kernel = kernel_not_built("neon");

}  // namespace quadrix

#endif
