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
// Only the functions between the two target pragmas are compiled for
// AVX2; the kernel's runs_here and the rest of the program run on any x86
// CPU, and the kernel is used only where the CPU reports AVX2.
#include "engine/kernel_registry.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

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

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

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

// Decoding, 32 characters: returns a bit for each one outside the alphabet,
// and sets `values` to the 6-bit values of those inside it.
unsigned classify_32(__m256i codes, __m256i& values) {
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(codes, 4), _mm256_set1_epi8(0x0F));
    const __m256i shared = _mm256_and_si256(_mm256_shuffle_epi8(both_lanes(low_classes), codes),
                                            _mm256_shuffle_epi8(both_lanes(high_classes), high));
    // The row of '/' is one less (the comparison gives -1 there): slash_row.
    const __m256i row = _mm256_add_epi8(high, _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('/')));
    values = _mm256_add_epi8(codes, _mm256_shuffle_epi8(both_lanes(value_offsets), row));
    // The shared bits are below 0x80: inside is greater than 0.
    const auto inside = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(shared, _mm256_setzero_si256())));
    return ~inside;
}

// 32 values, A B C D for each group, to the groups' 3 bytes each: 24 bytes
// at `out`, and 4 zeros after them.
void store_packed_32(__m256i values, unsigned char* out) {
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
    // where a 256-bit operation is two 128-bit ones (AMD Zen 1), two 16-byte
    // stores cost fewer of them than a word permutation and a 32-byte store.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(lanes, 1));
}

// A full line decodes in one step where its two loads (characters 0 to 31
// and second_step_text to the line's end) fit in the input, with its line
// end after them, and its two 32-byte stores fit in the output.
constexpr std::size_t line_step_input = 2 * step_text;
constexpr std::size_t line_step_output = second_step_bytes + step_text;
static_assert(line_step_input >= line_length + 2, "the loads and a CR LF fit");

// The line's two loads, characters 0 to 31 and second_step_text to the
// line's end: the mask of characters outside the alphabet over both, and
// the values of each.
__attribute__((always_inline)) inline unsigned classify_line(const unsigned char* in,
                                                             __m256i& first, __m256i& second) {
    return classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), first) |
           classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + second_step_text)),
                       second);
}

// A line's values to its line_bytes bytes, writing line_step_output: the
// group in both steps is written twice, the same both times.
__attribute__((always_inline)) inline void store_line(__m256i first, __m256i second,
                                                      unsigned char* out) {
    store_packed_32(first, out);
    store_packed_32(second, out + second_step_bytes);
}

// A line of line_length alphabet characters: decodes it and returns 1 + the
// length of its line end (none, LF or CR LF); 0 when not all of them are
// alphabet characters. Where the next line starts hangs on a well-predicted
// branch only, not on the characters' classes, so that line after line the
// loads need not wait for each other.
std::size_t take_full_line(const unsigned char* in, unsigned char* out) {
    __m256i first;
    __m256i second;
    if (classify_line(in, first, second) != 0) {
        return 0;
    }
    store_line(first, second, out);
    return 1 + line_end_at(in + line_length);
}

// ---- Characters outside the alphabet inside lines ---------------------
//
// Once 32 characters hold some outside the alphabet, the decoder holds the
// values of the others back (engine/held_values.h): the mask of characters
// outside the alphabet, inverted, picks a byte shuffle that compresses each
// 8 of them from the compaction tables (engine/compaction.h), and each 8
// are stored after the ones kept before them; where they go is counted
// with POPCNT, which every AVX2 processor has. Whole steps of 32 held values are
// packed to bytes from the store.

// A held step takes two blocks of 32 and packs up to two steps of 32.
using Held = HeldValues<step_text, 2>;

// While holding, the blocks are looked at for a line feed when the line
// step is due (LineTries); at a line feed with whole groups held, a clean
// line after it ends the holding.

// The compress step: the values of `values` whose bit is set in `keep`, in
// order, after those held, 8 at a time. Each 16 are shuffled as a 128-bit
// lane of their own: no lane is inserted or extracted for the shuffles,
// which saves operations where a 256-bit one is two 128-bit ones (AMD Zen
// 1).
__attribute__((always_inline)) inline void compress_block(__m256i values, unsigned keep,
                                                          Held& held) {
    const __m128i low_values = _mm256_castsi256_si128(values);
    const __m128i high_values = _mm256_extracti128_si256(values, 1);
    unsigned char* const to = held.to_compress();
    const unsigned quarter[4] = {keep & 0xFFu, keep >> 8 & 0xFFu, keep >> 16 & 0xFFu, keep >> 24};
    const auto shuffles_of = [&](unsigned low, unsigned high) {
        const __m128i low_shuffle =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&compaction.low[low]));
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(low_shuffle),
                         reinterpret_cast<const double*>(&compaction.high[high])));
    };
    const __m128i low = _mm_shuffle_epi8(low_values, shuffles_of(quarter[0], quarter[1]));
    const __m128i high = _mm_shuffle_epi8(high_values, shuffles_of(quarter[2], quarter[3]));
    // Each 8 go where the kept bits below them say: counts of the first 8,
    // 16 and 24 bits, independent of each other, rather than a sum carried
    // from store to store.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(to + __builtin_popcount(keep & 0xFFu)),
                  _mm_castsi128_ps(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + __builtin_popcount(keep & 0xFFFFu)), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(to + __builtin_popcount(keep & 0xFFFFFFu)),
                  _mm_castsi128_ps(high));
    held.took(static_cast<std::size_t>(__builtin_popcount(keep)));
}

// Whether the 32 characters hold a byte 26.
bool holds_26(__m256i codes) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(26))) != 0;
}

// Packs the next held step to 24 bytes at `out` (writing 28).
__attribute__((always_inline)) inline void pack_step(Held& held, unsigned char* out) {
    store_packed_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(held.take_step())), out);
}

// Packs the steps that are ready, up to two (a step's blocks make no more
// ready), and ends the step; returns the groups written at `out`.
__attribute__((always_inline)) inline std::size_t pack_ready_steps(Held& held, unsigned char* out) {
    // The pending values counted once, for both packs: a step is ready at
    // held_lag pending, and two at held_lag + step_text.
    const std::size_t pending = held.pending();
    std::size_t groups = 0;
    if (pending >= held_lag + step_text) {
        pack_step(held, out);
        pack_step(held, out + step_bytes);
        groups = 2 * step_groups;
    } else if (pending >= held_lag) {
        pack_step(held, out);
        groups = step_groups;
    }
    held.end_step();
    return groups;
}

// Packs every held value, whole groups only, and returns the groups written
// at `out`; the last pack writes up to 28 bytes past its groups, for the
// caller to overwrite.
std::size_t pack_all_held(Held& held, unsigned char* out) {
    std::size_t groups = 0;
    while (held.pending() >= step_text) {
        pack_step(held, out + 3 * groups);
        groups += step_groups;
    }
    if (!held.empty()) {
        const std::size_t last = held.pending() / 4;
        const unsigned char* const rest = held.take_rest();
        store_packed_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rest)),
                        out + 3 * groups);
        groups += last;
    }
    return groups;
}

// Where the decoder stands: its own variables, handed to the held steps
// and back.
struct DecodeAt {
    std::size_t pos;     // the next byte to look at
    std::size_t groups;  // groups written
    Held held;           // the last alphabet characters before pos not yet written
};

// Holding: two blocks a step, into the store, and the steps they make
// ready packed, `steps` times, or until a block holds a 26 with stop_at_26
// (that step is not taken). Returns the steps not taken. A function of its
// own, so that the loop has the registers to itself.
__attribute__((noinline)) std::size_t take_held_steps(const unsigned char* in, unsigned char* out,
                                                      bool stop_at_26, std::size_t steps,
                                                      DecodeAt& at) {
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    Held held = at.held;
    do {
        const __m256i codes_0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + pos));
        const __m256i codes_1 =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + pos + step_text));
        __m256i values_0;
        __m256i values_1;
        const unsigned outside_0 = classify_32(codes_0, values_0);
        const unsigned outside_1 = classify_32(codes_1, values_1);
        if (stop_at_26 && (outside_0 | outside_1) != 0 &&
            (holds_26(codes_0) || holds_26(codes_1))) {
            break;
        }
        compress_block(values_0, ~outside_0, held);
        compress_block(values_1, ~outside_1, held);
        pos += 2 * step_text;
        groups += pack_ready_steps(held, out + 3 * groups);
    } while (--steps > 0);
    at = DecodeAt{pos, groups, held};
    return steps;
}

// A clean line at `pos` (after a line feed) with whole groups held ends the
// holding: the held values packed, then the line in place, its stores over
// the last pack's spare bytes. False, and nothing changed, where the line
// holds characters outside the alphabet.
__attribute__((always_inline)) inline bool end_holding_at_clean_line(const unsigned char* in,
                                                                     unsigned char* out,
                                                                     std::size_t& pos,
                                                                     std::size_t& groups,
                                                                     Held& held) {
    __m256i first;
    __m256i second;
    if (classify_line(in + pos, first, second) != 0) {
        return false;
    }
    groups += pack_all_held(held, out + 3 * groups);
    store_line(first, second, out + 3 * groups);
    groups += groups_per_line;
    pos += line_length;
    pos += line_end_at(in + pos);
    return true;
}

// The decoder, a loop of a few plain branches: a clean stretch with nothing
// held is decoded in place, line after line and then block after block; a
// block with characters outside the alphabet goes into the held store, and
// so does a clean block while values are held, in stretches of held steps
// between looks for a line feed; a line feed followed by a clean line, with
// whole groups held, ends the holding. 26 with stop_at_26, the ends of the
// spans and whatever is still held at the end are left to the portable
// kernel, from the end of the last group decoded.
DecodeRun decode_run_avx2(const unsigned char* in, std::size_t length, std::size_t max_groups,
                          bool stop_at_26, unsigned char* out, std::size_t room) {
    // Enough input for two blocks and a line, and output for what is held
    // and a line after it.
    constexpr std::size_t loop_input = 3 * step_text;
    constexpr std::size_t loop_groups = (held_lag + 3 * step_text) / 4 + groups_per_line;
    constexpr std::size_t loop_output = 3 * loop_groups + step_text;
    static_assert(loop_groups * 4 >= Held::most_pending + 2 * step_text &&
                      loop_output >= 3 * ((Held::most_pending + 1) / 4) + line_step_output,
                  "the room asked for holds a held step, or what is held and a line after it");
    const std::size_t limit = room / 3 < max_groups ? room / 3 : max_groups;
    // The loop runs while pos <= last_pos and groups <= last_groups, which
    // leave loop_input bytes to read, loop_groups to take and loop_output
    // bytes of room.
    const bool loop_fits = length >= loop_input && limit >= loop_groups && room >= loop_output;
    const std::size_t last_pos = loop_fits ? length - loop_input : 0;
    const std::size_t last_groups = !loop_fits ? 0
                                    : limit - loop_groups < (room - loop_output) / 3
                                        ? limit - loop_groups
                                        : (room - loop_output) / 3;
    std::size_t pos = 0;     // the next byte to look at
    std::size_t groups = 0;  // groups written
    // The last alphabet characters before pos not yet written.
    Held::Store store;
    Held held(store);
    // When to look for a line feed while holding, to try the line step.
    LineTries tries;
    bool line_start = false;  // pos is right after a line feed, looked for
    while (loop_fits && pos <= last_pos && groups <= last_groups) {
        if (held.empty()) {
            // Nothing held: line after line in place, in a loop of its own.
            std::size_t line_end = 0;
            while (pos <= last_pos && groups <= last_groups &&
                   (line_end = take_full_line(in + pos, out + 3 * groups)) > 0) {
                groups += groups_per_line;
                pos += line_length + line_end - 1;
            }
            if (line_end > 0) {
                continue;
            }
        } else if (line_start && held.whole_groups()) {
            line_start = false;
            if (end_holding_at_clean_line(in, out, pos, groups, held)) {
                tries.took_line();
                continue;
            }
            tries.failed(pos);
        }
        if (!held.empty() && !tries.due(pos)) {
            // Holding: a stretch of steps up to the next look for a line
            // feed, counted down from as many as surely fit (a step reads
            // 64 bytes and packs no more than 16 groups).
            const std::size_t steps =
                std::min((tries.to_go(pos) + 2 * step_text - 1) / (2 * step_text),
                         std::min((last_pos - pos) / (2 * step_text),
                                  (last_groups - groups) / (2 * step_groups)) +
                             1);
            DecodeAt at{pos, groups, held};
            const std::size_t left = take_held_steps(in, out, stop_at_26, steps, at);
            pos = at.pos;
            groups = at.groups;
            held = at.held;
            if (left > 0) {
                break;
            }
            continue;
        }
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + pos));
        __m256i values;
        const unsigned outside = classify_32(codes, values);
        if (stop_at_26 && outside != 0 && holds_26(codes)) {
            break;
        }
        if (outside == 0 && held.empty()) {
            // A clean block with nothing held: in place.
            store_packed_32(values, out + 3 * groups);
            groups += step_groups;
            pos += step_text;
            continue;
        }
        // A block with characters outside the alphabet, or a clean one
        // while values are held: into the store; when looking for a line
        // feed, only up to the first one.
        unsigned keep = ~outside;
        std::size_t taken = step_text;
        line_start = false;
        if (tries.due(pos)) {
            const auto feeds = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n'))));
            if (feeds != 0) {
                taken = static_cast<std::size_t>(__builtin_ctz(feeds)) + 1;
                keep &= static_cast<unsigned>((std::uint64_t{1} << taken) - 1);
                line_start = true;
            }
        }
        compress_block(values, keep, held);
        pos += taken;
        groups += pack_ready_steps(held, out + 3 * groups);
    }
    const std::size_t consumed = groups > 0 ? end_of_last_group(in, pos, held.pending()) : 0;
    const DecodeRun tail = decode_run_portable(in + consumed, length - consumed, limit - groups,
                                               stop_at_26, out + 3 * groups, room - 3 * groups);
    return DecodeRun{consumed + tail.consumed, groups + tail.groups};
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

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
