// The SSSE3 kernel: 12 bytes to 16 characters, and 16 characters to 12
// bytes, per step, for x86 processors without AVX2.
//
// It follows the vector method of Wojciech Muła and Daniel Lemire, "Faster
// Base64 Encoding and Decoding Using AVX2 Instructions" (ACM Transactions
// on the Web, 2018), as the AVX2 kernel does, in 128-bit registers: a byte
// shuffle and two multiplies spread a group's bits into four bytes or pack
// them back, and 16-entry shuffle look-ups turn values into characters, or
// classify characters by their two nibbles and turn them into values. The
// code is this program's.
//
// It needs SSSE3 (pshufb, pmaddubsw) and nothing later: the kept counts of
// the compress step come from a table rather than POPCNT, and SSE4.1 has no
// instruction that these steps would use, so the kernel runs on every
// processor with SSSE3 (Core 2 and the first Atoms among them). Only the
// functions inside the target region (engine/x86_target_ssse3.h) are
// compiled for SSSE3. Its decoder is the SIMD kernels' one loop
// (engine/decode_loop.h) over the primitives of Ssse3 below.
#include "engine/kernel_registry.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/compaction.h"
#include "engine/format.h"
#include "engine/held_values.h"
#include "engine/kernel_128.h"
#include "engine/kernel_nibbles.h"
#include "engine/kernel_portable.h"
#include "engine/line_step.h"
#include "platform/cpu_features.h"

namespace quadrix {
namespace {

using namespace kernel_128;
using namespace nibbles;

}  // namespace

#include "engine/x86_target_ssse3.h"

namespace {

// The table as a register, built from its entries so that the compiler
// keeps it as a constant.
__m128i table_of(const Nibbles& table) {
    const signed char* e = table.entry;
    return _mm_setr_epi8(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11],
                         e[12], e[13], e[14], e[15]);
}

// ---- Encoding ---------------------------------------------------------

// 12 bytes (4 groups) to their 16 characters: the 16 bytes at `in` are
// loaded and the groups start `skip` bytes into them (0, or
// last_load_skip for the last block of a line).
template <std::size_t skip>
__m128i encode_12(const unsigned char* in) {
    static_assert(skip + block_bytes <= 16);
    constexpr char s = static_cast<char>(skip);
    // Each group's bytes a b c go to one 32-bit lane in the memory order
    // b a c b. As little-endian 16-bit numbers its low half is then a b and
    // its high half b c (most significant bit first), and each of the four
    // 6-bit values lies within one half:
    //
    //   low half   aaaaaaaa bbbbbbbb = AAAAAABB BBBBCCCC   (A at bit 10, B at 4)
    //   high half  bbbbbbbb cccccccc = BBBBCCCC CCDDDDDD   (C at bit 6,  D at 0)
    const __m128i spread = _mm_setr_epi8(s + 1, s + 0, s + 2, s + 1, s + 4, s + 3, s + 5, s + 4,
                                         s + 7, s + 6, s + 8, s + 7, s + 10, s + 9, s + 11, s + 10);
    const __m128i halves =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), spread);
    // A and C: kept by the mask, then multiplied by 2^6 and 2^10 and the top
    // 16 bits of the product kept, which moves each down to bit 0 of its half.
    const __m128i a_c =
        _mm_mulhi_epu16(_mm_and_si128(halves, _mm_set1_epi32(lane32(0x3Fu << 10, 0x3Fu << 6))),
                        _mm_set1_epi32(lane32(1u << 6, 1u << 10)));
    // B and D: multiplied by 2^4 and 2^8 and the low 16 bits kept, which
    // moves each up to bit 8 of its half.
    const __m128i b_d =
        _mm_mullo_epi16(_mm_and_si128(halves, _mm_set1_epi32(lane32(0x3Fu << 4, 0x3Fu))),
                        _mm_set1_epi32(lane32(1u << 4, 1u << 8)));
    // Each lane holds the group's values as bytes, in order: A B C D.
    const __m128i values = _mm_or_si128(a_c, b_d);
    // Each value's class (value_class), then its class's offset to ASCII.
    __m128i classes =
        _mm_subs_epu8(values, _mm_set1_epi8(static_cast<char>(last_lower_case_value)));
    const __m128i capital = _mm_cmpgt_epi8(_mm_set1_epi8('Z' - 'A' + 1), values);
    classes = _mm_or_si128(classes,
                           _mm_and_si128(capital, _mm_set1_epi8(static_cast<char>(capital_class))));
    return _mm_add_epi8(values, _mm_shuffle_epi8(table_of(character_offsets), classes));
}

void store_16(unsigned char* out, __m128i characters) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
}

// A full line in four blocks, the last loaded from the line's end back;
// no load reads past the line's bytes.
void encode_lines_ssse3(const unsigned char* in, std::size_t lines, unsigned char* out) {
    for (std::size_t line = 0; line < lines; ++line, in += line_bytes, out += line_text_bytes) {
        const __m128i first = encode_12<0>(in);
        const __m128i second = encode_12<0>(in + block_bytes);
        const __m128i third = encode_12<0>(in + 2 * block_bytes);
        const __m128i last = encode_12<last_load_skip>(in + last_load_bytes);
        store_16(out, first);
        store_16(out + block, second);
        store_16(out + 2 * block, third);
        store_16(out + last_block_text, last);
        out[line_length] = '\n';
    }
}

// Four groups a step while the 16-byte load stays within the groups'
// bytes; what is left by the portable kernel.
void encode_groups_ssse3(const unsigned char* in, std::size_t groups, unsigned char* out) {
    for (; 3 * groups >= 16; groups -= block_groups, in += block_bytes, out += block) {
        store_16(out, encode_12<0>(in));
    }
    encode_groups_portable(in, groups, out);
}

// ---- Decoding ---------------------------------------------------------

// 16 characters: returns the bits their two nibbles' entries share (none
// for a character outside the alphabet, all below 0x80), and sets
// `values` to the 6-bit values of those inside it.
__m128i shared_bits(__m128i codes, __m128i& values) {
    const __m128i high = _mm_and_si128(_mm_srli_epi32(codes, 4), _mm_set1_epi8(0x0F));
    // The row of '/' is one less (the comparison gives -1 there): slash_row.
    const __m128i row = _mm_add_epi8(high, _mm_cmpeq_epi8(codes, _mm_set1_epi8('/')));
    values = _mm_add_epi8(codes, _mm_shuffle_epi8(table_of(value_offsets), row));
    return _mm_and_si128(_mm_shuffle_epi8(table_of(low_classes), codes),
                         _mm_shuffle_epi8(table_of(high_classes), high));
}

// A bit for each lane of ones, the first lane lowest.
unsigned lane_bits(__m128i lanes) {
    return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

// 16 characters: a lane of ones for each one outside the alphabet.
__m128i outside_lanes(__m128i codes, __m128i& values) {
    return _mm_cmpeq_epi8(shared_bits(codes, values), _mm_setzero_si128());
}

__m128i load_16(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

// A line's four blocks: returns a bit for each place where a block has a
// character outside the alphabet (the blocks or-ed together), and sets
// `values` to the blocks' values. A call of its own: inlined into the line
// loop it takes registers the loop needs (16 XMM registers, two-operand
// forms).
unsigned classify_line(const unsigned char* in, __m128i (&values)[4]) {
    const __m128i outside_01 = _mm_or_si128(outside_lanes(load_16(in), values[0]),
                                            outside_lanes(load_16(in + block), values[1]));
    const __m128i outside_23 =
        _mm_or_si128(outside_lanes(load_16(in + 2 * block), values[2]),
                     outside_lanes(load_16(in + last_block_text), values[3]));
    return lane_bits(_mm_or_si128(outside_01, outside_23));
}

// The primitives of the decode loop (engine/decode_loop.h), 16 characters
// to a block.
struct Ssse3 {
    static constexpr std::size_t block = kernel_128::block;
    static constexpr std::array<std::size_t, 4> line_starts = kernel_128::line_starts;
    using Vector = __m128i;
    using Mask = unsigned;

    static Vector load(const unsigned char* in) { return load_16(in); }

    // 16 characters: returns a bit for each one inside the alphabet, and
    // sets `values` to their 6-bit values.
    static Mask classify(Vector codes, Vector& values) {
        return lane_bits(_mm_cmpgt_epi8(shared_bits(codes, values), _mm_setzero_si128()));
    }

    static bool classify_line(const unsigned char* in, Vector (&values)[4]) {
        return quadrix::classify_line(in, values) == 0;
    }

    // 16 values, A B C D for each group, to the groups' 3 bytes each: 12
    // bytes at `out`, and 4 zeros after them.
    static void store_packed(Vector values, unsigned char* out) {
        // Pairs of bytes, A B and C D, multiplied by 2^6 and 1 and added:
        //   low half   0000AAAA AABBBBBB   high half  0000CCCC CCDDDDDD
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi16(lane16(1u << 6, 1u)));
        // The two halves multiplied by 2^12 and 1 and added: the 24-bit group,
        //   00000000 AAAAAABB BBBBCCCC CCDDDDDD = 00000000 aaaaaaaa bbbbbbbb cccccccc
        // whose bytes lie in memory as c b a 0.
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(lane32(1u << 12, 1u)));
        // The four groups to a b c order in the first 12 bytes (-1 gives 0).
        const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, order));
    }

    // The compress step: the values of `values` whose bit is set in `keep`,
    // in order, after those held; stores up to 16 bytes.
    static void compress(Vector values, Mask keep, HeldBlocks<block>& held) {
        const unsigned low = keep & 0xFFu;
        const unsigned high = keep >> 8;
        const __m128i low_shuffle =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&compaction.low[low]));
        const __m128i shuffle =
            _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low_shuffle),
                                          reinterpret_cast<const double*>(&compaction.high[high])));
        const __m128i kept = _mm_shuffle_epi8(values, shuffle);
        unsigned char* const to = held.to_compress();
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), kept);
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + compaction.kept[low]), _mm_castsi128_ps(kept));
        held.took(std::size_t{compaction.kept[low]} + compaction.kept[high]);
    }

    static bool holds_26(Vector codes) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(codes, _mm_set1_epi8(26))) != 0;
    }

    static Mask line_feeds(Vector codes) {
        return lane_bits(_mm_cmpeq_epi8(codes, _mm_set1_epi8('\n')));
    }
};

}  // namespace

}  // namespace quadrix

// The loop, compiled here for SSSE3 (its includes are all above).
#include "engine/decode_loop.h"

namespace quadrix {
namespace {

DecodeRun decode_run_ssse3(const unsigned char* in, std::size_t length, std::size_t max_groups,
                           bool stop_at_26, unsigned char* out, std::size_t room) {
    return decode_loop::decode_run(Ssse3{}, in, length, max_groups, stop_at_26, out, room);
}

}  // namespace

#include "engine/x86_target_end.h"

namespace {

bool runs_ssse3() {
    return cpu_runs_ssse3();
}

}  // namespace

const BulkKernel ssse3_kernel = {"ssse3", runs_ssse3, encode_lines_ssse3, encode_groups_ssse3,
                                 decode_run_ssse3};

}  // namespace quadrix

#else

namespace quadrix {

// Not built for this CPU family: listed, but never run.
const BulkKernel ssse3_kernel = kernel_not_built("ssse3");

}  // namespace quadrix

#endif
