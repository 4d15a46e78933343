// The AVX2 kernel: 24 bytes to 32 characters, and 32 characters to 24
// bytes, per step.
//
// Both directions follow the vector method of Wojciech Muła and Daniel
// Lemire, "Faster Base64 Encoding and Decoding Using AVX2 Instructions"
// (ACM Transactions on the Web, 2018): a byte shuffle and two multiplies
// spread a group's bits into four bytes or pack them back, and 16-entry
// shuffle look-ups turn values into characters, or classify characters by
// their two nibbles and turn them into values. The code and the tables here
// are this program's, checked against the format at compile time.
//
// Only the functions inside the target region (engine/x86_target_avx2.h)
// are compiled for AVX2; the kernel's runs_here and the rest of the program
// run on any x86 CPU, and the kernel is used only where the CPU reports
// AVX2. Its decoder is the SIMD kernels' one loop (engine/decode_loop.h)
// over the primitives of Avx2 below, 32 characters to a block.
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
#include "engine/kernel_nibbles.h"
#include "engine/kernel_portable.h"
#include "engine/line_step.h"
#include "platform/cpu_features.h"

namespace quadrix {
namespace {

// ---- Look-up tables ----------------------------------------------------
//
// The 16-entry tables and the lane constants are those of
// engine/kernel_nibbles.h, shared with the SSSE3 kernel, and the compaction
// tables those of engine/compaction.h,
// shared with both 128-bit kernels. pshufb looks up within each 128-bit
// lane, so the same 16 bytes are loaded into both lanes.
using namespace nibbles;

}  // namespace

// ---- The AVX2 functions -----------------------------------------------

#include "engine/x86_target_avx2.h"

namespace {

// The table in both lanes. Built from its entries rather than loaded, so
// that the compiler keeps it as a constant it can hold in a register.
__m256i both_lanes(const Nibbles& table) {
    const signed char* e = table.entry;
    return _mm256_setr_epi8(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10],
                            e[11], e[12], e[13], e[14], e[15],  //
                            e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10],
                            e[11], e[12], e[13], e[14], e[15]);
}

// The groups of one 32-character step.
constexpr std::size_t step_groups = step_text / 4;

// Encoding: 24 bytes, each 128-bit lane taking 12 of them. The low lane is
// loaded from `in`, the high one from in + 8, so its 12 bytes begin at its
// fourth byte; nothing past in + 23 is read.
__m256i load_24(const unsigned char* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// 24 bytes (8 groups) to their 32 characters.
__m256i encode_24(const unsigned char* in) {
    // Each group's bytes a b c go to one 32-bit lane in the memory order
    // b a c b. As little-endian 16-bit numbers its low half is then a b and
    // its high half b c (most significant bit first), and each of the four
    // 6-bit values lies within one half:
    //
    //   low half   aaaaaaaa bbbbbbbb = AAAAAABB BBBBCCCC   (A at bit 10, B at 4)
    //   high half  bbbbbbbb cccccccc = BBBBCCCC CCDDDDDD   (C at bit 6,  D at 0)
    //
    // The low lane's groups start at bytes 0, 3, 6, 9, the high lane's at
    // 4, 7, 10, 13 (see load_24).
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                            5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14);
    const __m256i halves = _mm256_shuffle_epi8(load_24(in), spread);
    // A and C: kept by the mask, then multiplied by 2^6 and 2^10 and the top
    // 16 bits of the product kept, which moves each down to bit 0 of its half.
    const __m256i a_c = _mm256_mulhi_epu16(
        _mm256_and_si256(halves, _mm256_set1_epi32(lane32(0x3Fu << 10, 0x3Fu << 6))),
        _mm256_set1_epi32(lane32(1u << 6, 1u << 10)));
    // B and D: multiplied by 2^4 and 2^8 and the low 16 bits kept, which
    // moves each up to bit 8 of its half.
    const __m256i b_d =
        _mm256_mullo_epi16(_mm256_and_si256(halves, _mm256_set1_epi32(lane32(0x3Fu << 4, 0x3Fu))),
                           _mm256_set1_epi32(lane32(1u << 4, 1u << 8)));
    // Now each lane holds the group's values as bytes, in order: A B C D.
    const __m256i values = _mm256_or_si256(a_c, b_d);
    // Each value's class (value_class), then its class's offset to ASCII.
    __m256i classes =
        _mm256_subs_epu8(values, _mm256_set1_epi8(static_cast<char>(last_lower_case_value)));
    const __m256i capital = _mm256_cmpgt_epi8(_mm256_set1_epi8('Z' - 'A' + 1), values);
    classes = _mm256_or_si256(
        classes, _mm256_and_si256(capital, _mm256_set1_epi8(static_cast<char>(capital_class))));
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(both_lanes(character_offsets), classes));
}

// A full line in two steps: characters 0 to 31 from bytes 0 to 23, and the
// second step from second_step_bytes on (the group the two share is
// written twice, the same both times).
void encode_lines_avx2(const unsigned char* in, std::size_t lines, unsigned char* out) {
    for (std::size_t line = 0; line < lines; ++line, in += line_bytes, out += line_text_bytes) {
        const __m256i first = encode_24(in);
        const __m256i second = encode_24(in + second_step_bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + second_step_text), second);
        out[line_length] = '\n';
    }
}

// Eight groups a step, what is left by the portable kernel.
void encode_groups_avx2(const unsigned char* in, std::size_t groups, unsigned char* out) {
    for (; groups >= step_groups; groups -= step_groups, in += step_bytes, out += step_text) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), encode_24(in));
    }
    encode_groups_portable(in, groups, out);
}

// ---- Decoding ---------------------------------------------------------

// The primitives of the decode loop (engine/decode_loop.h), 32 characters
// to a block. A full line is two blocks: characters 0 to 31, and
// second_step_text to the line's end.
struct Avx2 {
    static constexpr std::size_t block = step_text;
    static constexpr std::array<std::size_t, 2> line_starts = {0, second_step_text};
    using Vector = __m256i;
    using Mask = std::uint32_t;
    static_assert(std::numeric_limits<Mask>::digits == block);

    static Vector load(const unsigned char* in) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    }

    // 32 characters: a bit for each one inside the alphabet, and their
    // 6-bit values in `values`.
    static Mask classify(Vector codes, Vector& values) {
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(codes, 4), _mm256_set1_epi8(0x0F));
        const __m256i shared =
            _mm256_and_si256(_mm256_shuffle_epi8(both_lanes(low_classes), codes),
                             _mm256_shuffle_epi8(both_lanes(high_classes), high));
        // The row of '/' is one less (the comparison gives -1 there): slash_row.
        const __m256i row = _mm256_add_epi8(high, _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('/')));
        values = _mm256_add_epi8(codes, _mm256_shuffle_epi8(both_lanes(value_offsets), row));
        // The shared bits are below 0x80: inside is greater than 0.
        return static_cast<Mask>(
            _mm256_movemask_epi8(_mm256_cmpgt_epi8(shared, _mm256_setzero_si256())));
    }

    __attribute__((always_inline)) static bool classify_line(const unsigned char* in,
                                                             Vector (&values)[2]) {
        const Mask inside =
            classify(load(in), values[0]) & classify(load(in + second_step_text), values[1]);
        return inside == std::numeric_limits<Mask>::max();
    }

    // 32 values, A B C D for each group, to the groups' 3 bytes each: 24
    // bytes at `out`, and 4 zeros after them.
    static void store_packed(Vector values, unsigned char* out) {
        // Pairs of bytes, A B and C D, multiplied by 2^6 and 1 and added:
        //   low half   0000AAAA AABBBBBB   high half  0000CCCC CCDDDDDD
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(lane16(1u << 6, 1u)));
        // The two halves multiplied by 2^12 and 1 and added: the 24-bit group,
        //   00000000 AAAAAABB BBBBCCCC CCDDDDDD = 00000000 aaaaaaaa bbbbbbbb cccccccc
        // whose bytes lie in memory as c b a 0.
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(lane32(1u << 12, 1u)));
        // Each lane's four groups to a b c order in its first 12 bytes (-1 gives 0).
        const __m256i order =
            _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                             2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        const __m256i lanes = _mm256_shuffle_epi8(groups, order);
        // Each lane stored on its own, the high one over the low one's zeros:
        // where a 256-bit operation is two 128-bit ones (AMD Zen 1), two
        // 16-byte stores cost fewer of them than a word permutation and a
        // 32-byte store.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(lanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(lanes, 1));
    }

    // The compress step: the values of `values` whose bit is set in
    // `keep`, in order, after those held, 8 at a time from the compaction
    // tables (engine/compaction.h); where each 8 go is counted with POPCNT,
    // which every AVX2 processor has. Each 16 are shuffled as a 128-bit
    // lane of their own: no lane is inserted or extracted for the
    // shuffles, which saves operations where a 256-bit one is two 128-bit
    // ones (AMD Zen 1).
    __attribute__((always_inline)) static void compress(Vector values, Mask keep,
                                                        HeldBlocks<block>& held) {
        const __m128i low_values = _mm256_castsi256_si128(values);
        const __m128i high_values = _mm256_extracti128_si256(values, 1);
        unsigned char* const to = held.to_compress();
        const unsigned quarter[4] = {keep & 0xFFu, keep >> 8 & 0xFFu, keep >> 16 & 0xFFu,
                                     keep >> 24};
        const auto shuffles_of = [&](unsigned low, unsigned high) {
            const __m128i low_shuffle =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&compaction.low[low]));
            return _mm_castpd_si128(
                _mm_loadh_pd(_mm_castsi128_pd(low_shuffle),
                             reinterpret_cast<const double*>(&compaction.high[high])));
        };
        const __m128i low = _mm_shuffle_epi8(low_values, shuffles_of(quarter[0], quarter[1]));
        const __m128i high = _mm_shuffle_epi8(high_values, shuffles_of(quarter[2], quarter[3]));
        // Each 8 go where the kept bits below them say: counts of the first
        // 8, 16 and 24 bits, independent of each other, rather than a sum
        // carried from store to store.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + __builtin_popcount(keep & 0xFFu)),
                      _mm_castsi128_ps(low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + __builtin_popcount(keep & 0xFFFFu)), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + __builtin_popcount(keep & 0xFFFFFFu)),
                      _mm_castsi128_ps(high));
        held.took(static_cast<std::size_t>(__builtin_popcount(keep)));
    }

    static bool holds_26(Vector codes) {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(26))) != 0;
    }

    static Mask line_feeds(Vector codes) {
        return static_cast<Mask>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n'))));
    }
};

}  // namespace

}  // namespace quadrix

// The loop, compiled here for AVX2 (its includes are all above).
#include "engine/decode_loop.h"

namespace quadrix {
namespace {

DecodeRun decode_run_avx2(const unsigned char* in, std::size_t length, std::size_t max_groups,
                          bool stop_at_26, unsigned char* out, std::size_t room) {
    return decode_loop::decode_run(Avx2{}, in, length, max_groups, stop_at_26, out, room);
}

}  // namespace

#include "engine/x86_target_end.h"

namespace {

bool runs_avx2() {
    return cpu_runs_avx2() && cpu_runs_popcnt();
}

}  // namespace

const BulkKernel avx2_kernel = {"avx2", runs_avx2, encode_lines_avx2, encode_groups_avx2,
                                decode_run_avx2};

}  // namespace quadrix

#else

namespace quadrix {

// Not built for this CPU family: listed, but never run.
const BulkKernel avx2_kernel = kernel_not_built("avx2");

}  // namespace quadrix

#endif
