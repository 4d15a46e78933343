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
// functions between the two target pragmas are compiled for SSSE3.
#include "engine/kernel_registry.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/format.h"
#include "engine/kernel_128.h"
#include "engine/kernel_nibbles.h"
#include "engine/kernel_portable.h"
#include "engine/line_step.h"
#include "platform/cpu_features.h"

namespace quadrix {
namespace {

using namespace kernel_128;
using namespace nibbles;

// A 32-bit lane of two 16-bit halves, `low` first in memory.
constexpr int lane32(unsigned low, unsigned high) {
    return static_cast<int>(low | high << 16);
}

// A 16-bit lane of two bytes, `first` first in memory.
constexpr short lane16(unsigned first, unsigned second) {
    return static_cast<short>(first | second << 8);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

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

constexpr unsigned all_16 = 0xFFFFu;

// 16 characters: returns a bit for each one inside the alphabet, and sets
// `values` to their 6-bit values.
unsigned inside_bits(__m128i codes, __m128i& values) {
    return lane_bits(_mm_cmpgt_epi8(shared_bits(codes, values), _mm_setzero_si128()));
}

// 16 characters: a lane of ones for each one outside the alphabet.
__m128i outside_lanes(__m128i codes, __m128i& values) {
    return _mm_cmpeq_epi8(shared_bits(codes, values), _mm_setzero_si128());
}

__m128i load_16(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

// 16 values, A B C D for each group, to the groups' 3 bytes each: 12 bytes
// at `out`, and 4 zeros after them.
void store_packed_16(__m128i values, unsigned char* out) {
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

// A line's four blocks: returns a bit for each place where a block has a
// character outside the alphabet (the blocks or-ed together), and sets
// `values` to the blocks' values.
unsigned classify_line(const unsigned char* in, __m128i (&values)[4]) {
    const __m128i outside_01 = _mm_or_si128(outside_lanes(load_16(in), values[0]),
                                            outside_lanes(load_16(in + block), values[1]));
    const __m128i outside_23 =
        _mm_or_si128(outside_lanes(load_16(in + 2 * block), values[2]),
                     outside_lanes(load_16(in + last_block_text), values[3]));
    return lane_bits(_mm_or_si128(outside_01, outside_23));
}

// A line's line_bytes bytes, and 4 spare.
__attribute__((always_inline)) inline void store_line(const __m128i (&values)[4],
                                                      unsigned char* out) {
    store_packed_16(values[0], out);
    store_packed_16(values[1], out + block_bytes);
    store_packed_16(values[2], out + 2 * block_bytes);
    store_packed_16(values[3], out + last_block_bytes);
}

// A line of line_length alphabet characters: decodes it and returns 1 + the
// length of its line end (none, LF or CR LF); 0 when not all of them are
// alphabet characters, and then nothing is written. Where the next line
// starts hangs on a well-predicted branch only, not on the characters'
// classes, so that line after line the loads need not wait for each other.
__attribute__((always_inline)) inline std::size_t take_full_line(const unsigned char* in,
                                                                 unsigned char* out) {
    __m128i values[4];
    if (classify_line(in, values) != 0) {
        return 0;
    }
    store_line(values, out);
    return 1 + line_end_at(in + line_length);
}

// Whether the 16 characters hold a byte 26.
bool holds_26(__m128i codes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(codes, _mm_set1_epi8(26))) != 0;
}

// The line feeds among the 16 characters, a bit each.
unsigned line_feeds(__m128i codes) {
    return lane_bits(_mm_cmpeq_epi8(codes, _mm_set1_epi8('\n')));
}

// ---- Characters outside the alphabet inside lines ---------------------
//
// Once a block holds characters outside the alphabet, the decoder holds
// the values of the others back (engine/held_values.h): the mask of
// characters inside the alphabet picks a byte shuffle for each 8 of them
// that compresses them (kernel_128.h), and blocks of 16 held values are
// packed to bytes from the store.

// The compress step: the values of `values` whose bit is set in `keep`, in
// order, after those held; stores up to 16 bytes.
void compress_block(__m128i values, unsigned keep, Held& held) {
    const unsigned low = keep & 0xFFu;
    const unsigned high = keep >> 8;
    const __m128i low_shuffle =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&compaction.low[low]));
    const __m128i shuffle = _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(low_shuffle), reinterpret_cast<const double*>(&compaction.high[high])));
    const __m128i kept = _mm_shuffle_epi8(values, shuffle);
    unsigned char* const to = held.to_compress();
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), kept);
    _mm_storeh_pi(reinterpret_cast<__m64*>(to + compaction.kept[low]), _mm_castsi128_ps(kept));
    held.took(std::size_t{compaction.kept[low]} + compaction.kept[high]);
}

// Packs the blocks of held values that are ready, up to two (a step's two
// blocks make no more ready), and ends the step; returns the groups
// written at `out`. Both packs are made whether a block is ready or not,
// and count only where one was, so that no branch hangs on how many
// characters the blocks kept (on random noise it would mispredict often):
// a pack that is not ready reads the store past the pending values and
// writes where the next pack goes, inside the room the decoder keeps.
std::size_t pack_ready_blocks(Held& held, unsigned char* out) {
    std::size_t groups = 0;
    for (int pack = 0; pack < 2; ++pack) {
        const bool ready = held.step_ready();
        // The first pending value: pending() before where the next block goes.
        const unsigned char* const next = held.to_compress() - held.pending();
        store_packed_16(load_16(next), out + 3 * groups);
        if (ready) {
            held.take_step();
        }
        groups += ready ? block_groups : 0;
    }
    held.end_step();
    return groups;
}

// Packs every held value, whole groups only, and returns the groups written
// at `out`; the last pack writes up to 16 bytes past its groups, for the
// caller to overwrite.
std::size_t pack_all_held(Held& held, unsigned char* out) {
    std::size_t groups = 0;
    while (held.pending() >= block) {
        store_packed_16(load_16(held.take_step()), out + 3 * groups);
        groups += block_groups;
    }
    if (!held.empty()) {
        const std::size_t last = held.pending() / 4;
        store_packed_16(load_16(held.take_rest()), out + 3 * groups);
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

// Holding: two blocks a step, into the store, and the blocks they make
// ready packed, `steps` times, or until a block holds a 26 with stop_at_26
// (that step is not taken). Returns the steps not taken.
std::size_t take_held_steps(const unsigned char* in, unsigned char* out, bool stop_at_26,
                            std::size_t steps, DecodeAt& at) {
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    Held held = at.held;
    do {
        const __m128i codes_0 = load_16(in + pos);
        const __m128i codes_1 = load_16(in + pos + block);
        __m128i values_0;
        __m128i values_1;
        const unsigned inside_0 = inside_bits(codes_0, values_0);
        const unsigned inside_1 = inside_bits(codes_1, values_1);
        if (stop_at_26 && (inside_0 & inside_1) != all_16 &&
            (holds_26(codes_0) || holds_26(codes_1))) {
            break;
        }
        compress_block(values_0, inside_0, held);
        compress_block(values_1, inside_1, held);
        pos += 2 * block;
        groups += pack_ready_blocks(held, out + 3 * groups);
    } while (--steps > 0);
    at = DecodeAt{pos, groups, held};
    return steps;
}

// A clean line at `pos` (after a line feed) with whole groups held ends the
// holding: the held values packed, then the line in place, its stores over
// the last pack's spare bytes. False, and nothing changed, where the line
// holds characters outside the alphabet.
bool end_holding_at_clean_line(const unsigned char* in, unsigned char* out, std::size_t& pos,
                               std::size_t& groups, Held& held) {
    __m128i line[4];
    if (classify_line(in + pos, line) != 0) {
        return false;
    }
    groups += pack_all_held(held, out + 3 * groups);
    store_line(line, out + 3 * groups);
    groups += groups_per_line;
    pos += line_length;
    pos += line_end_at(in + pos);
    return true;
}

// The decoder, in the AVX2 decoder's steps: a clean stretch with nothing
// held is decoded in place, line after line and then block after block; a
// block with characters outside the alphabet goes into the held store, and
// so does a clean block while values are held, in stretches of held steps
// between looks for a line feed; a line feed followed by a clean line, with
// whole groups held, ends the holding. 26 with stop_at_26, the ends of the
// spans and whatever is still held at the end are left to the portable
// kernel, from the end of the last group decoded.
DecodeRun decode_run_ssse3(const unsigned char* in, std::size_t length, std::size_t max_groups,
                           bool stop_at_26, unsigned char* out, std::size_t room) {
    // Enough input for a line and its line end (a held step reads less),
    // and output for a held step, or for what is held and a line after it.
    constexpr std::size_t loop_input = line_step_input;
    constexpr std::size_t loop_groups = (Held::most_pending + 1) / 4 + groups_per_line;
    constexpr std::size_t loop_output = 3 * loop_groups + block;
    static_assert(loop_input >= 2 * block && loop_groups * 4 >= Held::most_pending + 2 * block &&
                      loop_output >= 3 * ((Held::most_pending + 1) / 4) + line_step_output,
                  "the room asked for holds a held step, or what is held and a line after it");
    const std::size_t limit = std::min(room / 3, max_groups);
    // The loop runs while pos <= last_pos and groups <= last_groups, which
    // leave loop_input bytes to read, loop_groups to take and loop_output
    // bytes of room.
    const bool loop_fits = length >= loop_input && limit >= loop_groups && room >= loop_output;
    const std::size_t last_pos = loop_fits ? length - loop_input : 0;
    const std::size_t last_groups =
        loop_fits ? std::min(limit - loop_groups, (room - loop_output) / 3) : 0;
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
            // 32 bytes and packs no more than 8 groups).
            const std::size_t steps = std::min({(tries.to_go(pos) + 2 * block - 1) / (2 * block),
                                                (last_pos - pos) / (2 * block) + 1,
                                                (last_groups - groups) / (2 * block_groups) + 1});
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
        const __m128i codes = load_16(in + pos);
        __m128i values;
        unsigned keep = inside_bits(codes, values);
        if (stop_at_26 && keep != all_16 && holds_26(codes)) {
            break;
        }
        if (keep == all_16 && held.empty()) {
            // A clean block with nothing held: in place.
            store_packed_16(values, out + 3 * groups);
            groups += block_groups;
            pos += block;
            continue;
        }
        // A block with characters outside the alphabet, or a clean one
        // while values are held: into the store; when looking for a line
        // feed, only up to the first one.
        std::size_t taken = block;
        line_start = false;
        if (tries.due(pos)) {
            if (const unsigned feeds = line_feeds(codes); feeds != 0) {
                taken = static_cast<std::size_t>(__builtin_ctz(feeds)) + 1;
                keep &= (1u << taken) - 1;
                line_start = true;
            }
        }
        compress_block(values, keep, held);
        pos += taken;
        groups += pack_ready_blocks(held, out + 3 * groups);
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

bool runs_ssse3() {
    return cpu_runs_ssse3();
}

}  // namespace

const BulkKernel ssse3_kernel = {"ssse3", runs_ssse3, encode_lines_ssse3, encode_groups_ssse3,
                                 decode_run_ssse3};

}  // namespace quadrix

#else

namespace quadrix {
namespace {

bool runs_nowhere() {
    return false;
}

}  // namespace

// Not built for this CPU family: listed, but never run.
const BulkKernel ssse3_kernel = {"ssse3", runs_nowhere, nullptr, nullptr, nullptr};

}  // namespace quadrix

#endif
