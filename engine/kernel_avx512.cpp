// The AVX-512 kernel: 48 bytes to 64 characters, and 64 characters to 48
// bytes, per step; a full line of 60 characters in one register.
//
// Both directions follow Wojciech Muła and Daniel Lemire, "Base64 encoding
// and decoding at almost the speed of a memory copy" (Software: Practice
// and Experience, 2019): encoding spreads each group's bytes with one byte
// permutation (VPERMB), cuts out the four 6-bit values with one
// multishift (VPMULTISHIFTQB) and looks the characters up in the alphabet
// with a second permutation; decoding looks every character up in a
// 128-entry table held in two registers (VPERMI2B), which gives its value
// or marks it as outside the alphabet, and packs the values back with two
// multiply-adds and a permutation. The characters outside the alphabet are
// dropped with VPCOMPRESSB (VBMI2). The code and the tables are this
// program's, made from the format at compile time.
//
// Only the functions between the two target pragmas are compiled for
// AVX-512; the kernel's runs_here and the rest of the program run on any
// x86 CPU, and the kernel is used only where the CPU and the operating
// system report every subset it needs.
#include "engine/kernel_registry.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/format.h"
#include "engine/held_values.h"
#include "engine/kernel_nibbles.h"
#include "engine/kernel_portable.h"
#include "engine/line_step.h"
#include "platform/cpu_features.h"

namespace quadrix {
namespace {

// ---- Tables -------------------------------------------------------------

// A block is 64 characters, 16 groups, 48 bytes.
constexpr std::size_t block = 64;
constexpr std::size_t block_groups = block / 4;
constexpr std::size_t block_bytes = 3 * block_groups;

// One register's bytes.
struct Bytes64 {
    alignas(64) unsigned char byte[64];
};

// Encoding: the bytes a b c of group g (at 3g) go to the 32-bit lane g in
// the memory order b a c b, as the AVX2 kernel lays them out.
constexpr Bytes64 make_spread() {
    Bytes64 table{};
    for (unsigned g = 0; g < block_groups; ++g) {
        table.byte[4 * g + 0] = static_cast<unsigned char>(3 * g + 1);
        table.byte[4 * g + 1] = static_cast<unsigned char>(3 * g);
        table.byte[4 * g + 2] = static_cast<unsigned char>(3 * g + 2);
        table.byte[4 * g + 3] = static_cast<unsigned char>(3 * g + 1);
    }
    return table;
}

// Where each of the four values starts in its 32-bit lane b a c b, read as
// a little-endian number (A at bit 10, B at 4, C at 22, D at 16), for the
// two lanes of each 64-bit lane: the multishift takes 8 bits from there,
// of which the alphabet look-up uses the low 6.
constexpr Bytes64 make_value_shifts() {
    constexpr unsigned char place[4] = {10, 4, 22, 16};
    Bytes64 table{};
    for (unsigned i = 0; i < 64; ++i) {
        table.byte[i] = static_cast<unsigned char>(place[i % 4] + (i % 8 >= 4 ? 32 : 0));
    }
    return table;
}

constexpr Bytes64 make_alphabet() {
    Bytes64 table{};
    for (unsigned i = 0; i < 64; ++i) {
        table.byte[i] = static_cast<unsigned char>(alphabet[i]);
    }
    return table;
}

// Decoding: the value of every code below 128, and a mark with the top bit
// set for the codes outside the alphabet. Codes from 128 on carry the top
// bit themselves.
constexpr unsigned char outside_mark = 0x80;
struct Translation {
    Bytes64 half[2];
};

constexpr Translation make_translation() {
    Translation table{};
    for (unsigned code = 0; code < 128; ++code) {
        const unsigned char value = reverse_table.value[code];
        table.half[code / 64].byte[code % 64] = value == not_in_alphabet ? outside_mark : value;
    }
    return table;
}

// Packing: the 32-bit lane of group g holds 00000000 aaaaaaaa bbbbbbbb
// cccccccc, in memory c b a 0; its bytes go to 3g in the order a b c.
constexpr Bytes64 make_pack_order() {
    Bytes64 table{};
    for (unsigned g = 0; g < block_groups; ++g) {
        for (unsigned k = 0; k < 3; ++k) {
            table.byte[3 * g + k] = static_cast<unsigned char>(4 * g + 2 - k);
        }
    }
    return table;
}

alignas(64) constexpr Bytes64 spread = make_spread();
alignas(64) constexpr Bytes64 value_shifts = make_value_shifts();
alignas(64) constexpr Bytes64 alphabet_bytes = make_alphabet();
alignas(64) constexpr Translation translation = make_translation();
alignas(64) constexpr Bytes64 pack_order = make_pack_order();

// The tables against the format, where the compiler can check them.
static_assert(spread.byte[0] == 1 && spread.byte[63] == 46 && pack_order.byte[47] == 60);
constexpr unsigned char translated(unsigned char code) {
    return translation.half[code / 64].byte[code % 64];
}
static_assert(translated('+') == 62 && translated('/') == 63 && translated('a') == 26);
static_assert(translated('=') == outside_mark && translated('\n') == outside_mark);
static_assert(value_shifts.byte[5] == 4 + 32 && value_shifts.byte[8] == 10);

// The first `count` bits, for masked loads and stores (count 0 to 64).
constexpr std::uint64_t first_bits(std::size_t count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// A full line's characters, and the line feed after them in one register.
constexpr std::uint64_t line_chars = first_bits(line_length);
constexpr std::uint64_t line_feed_place = std::uint64_t{1} << line_length;
static_assert(line_text_bytes <= block && line_bytes <= block_bytes);

}  // namespace

// ---- The AVX-512 functions --------------------------------------------

#if defined(__clang__)
#pragma clang attribute push(                                                           \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")
#endif

namespace {

__m512i load_table(const Bytes64& table) {
    return _mm512_load_si512(table.byte);
}

__m512i load_64(const unsigned char* in) {
    return _mm512_loadu_si512(in);
}

void store_64(__m512i bytes, unsigned char* out) {
    _mm512_storeu_si512(out, bytes);
}

// The permutation and the multishift through their zero-masking forms with
// every bit set, which give the same instruction: the plain intrinsics'
// undefined pass-through value sets off GCC 12's uninitialized-use warning.
constexpr __mmask64 every_byte = ~__mmask64{0};

__m512i permute_bytes(__m512i index, __m512i table) {
    return _mm512_maskz_permutexvar_epi8(every_byte, index, table);
}

__m512i multishift(__m512i shifts, __m512i lanes) {
    return _mm512_maskz_multishift_epi64_epi8(every_byte, shifts, lanes);
}

// 16 groups, the first 48 bytes of `bytes`, to their 64 characters.
__m512i encode_48(__m512i bytes) {
    const __m512i halves = permute_bytes(load_table(spread), bytes);
    const __m512i values = multishift(load_table(value_shifts), halves);
    // The look-up takes the low 6 bits of each index: the 2 bits above the
    // value that the multishift brought along do not count.
    return permute_bytes(values, load_table(alphabet_bytes));
}

// A line's 60 characters and its line feed, in the first 61 bytes.
__m512i encode_line(__m512i bytes) {
    return _mm512_mask_mov_epi8(encode_48(bytes), line_feed_place, _mm512_set1_epi8('\n'));
}

// A line per register. Every line but the last is loaded and stored whole
// (what is past its end belongs to the next line, which is written over
// it); the last one with masks, so that nothing outside the spans is read
// or written.
void encode_lines_avx512(const unsigned char* in, std::size_t lines, unsigned char* out) {
    if (lines == 0) {
        return;
    }
    static_assert(2 * line_bytes >= block && 2 * line_text_bytes >= block,
                  "a whole load or store of a line ends inside the next");
    for (; lines > 1; --lines, in += line_bytes, out += line_text_bytes) {
        store_64(encode_line(load_64(in)), out);
    }
    const __m512i last = _mm512_maskz_loadu_epi8(first_bits(line_bytes), in);
    _mm512_mask_storeu_epi8(out, first_bits(line_text_bytes), encode_line(last));
}

// 16 groups a step, loaded and stored whole while the span holds a whole
// load past them; the rest with masks.
void encode_groups_avx512(const unsigned char* in, std::size_t groups, unsigned char* out) {
    constexpr std::size_t whole_load_groups = (block + 2) / 3;
    for (; groups >= whole_load_groups; groups -= block_groups, in += block_bytes, out += block) {
        store_64(encode_48(load_64(in)), out);
    }
    for (; groups > 0; in += block_bytes, out += block) {
        const std::size_t step = std::min(groups, block_groups);
        const __m512i bytes = _mm512_maskz_loadu_epi8(first_bits(3 * step), in);
        _mm512_mask_storeu_epi8(out, first_bits(4 * step), encode_48(bytes));
        groups -= step;
    }
}

// ---- Decoding primitives ------------------------------------------------

// 64 characters: a bit for each one inside the alphabet, and `values` set
// to the 6-bit values of those.
std::uint64_t classify_64(__m512i codes, __m512i& values) {
    values = _mm512_permutex2var_epi8(load_table(translation.half[0]), codes,
                                      load_table(translation.half[1]));
    // The top bit: set by the mark, or by the code itself from 128 on.
    return ~static_cast<std::uint64_t>(_mm512_movepi8_mask(_mm512_or_si512(values, codes)));
}

// 64 values, A B C D for each group, to the groups' 3 bytes each: 48 bytes
// at `out`, and 16 spare after them.
void store_packed_64(__m512i values, unsigned char* out) {
    using nibbles::lane16;
    using nibbles::lane32;
    // Pairs A B and C D to 0000AAAA AABBBBBB and 0000CCCC CCDDDDDD, then
    // the two halves to the 24-bit group, as the AVX2 kernel does.
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(lane16(1u << 6, 1u)));
    const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(lane32(1u << 12, 1u)));
    store_64(permute_bytes(load_table(pack_order), groups), out);
}

bool holds_26(__m512i codes) {
    return _mm512_cmpeq_epi8_mask(codes, _mm512_set1_epi8(26)) != 0;
}

std::uint64_t line_feeds(__m512i codes) {
    return _mm512_cmpeq_epi8_mask(codes, _mm512_set1_epi8('\n'));
}

// A held step takes two blocks and packs up to two blocks of held values.
// The lag is as many blocks of 64 as the other kernels' is of theirs, so
// that a pack's load again spans stores that have left the core.
constexpr std::size_t lag = 512;
using Held = HeldValues<block, 2, lag>;

// The compress step: the values whose bit is set in `keep`, in order,
// after those held; one compress in a register and one whole store.
void compress_block(__m512i values, std::uint64_t keep, Held& held) {
    store_64(_mm512_maskz_compress_epi8(keep, values), held.to_compress());
    held.took(static_cast<std::size_t>(__builtin_popcountll(keep)));
}

// ---- A line in one register ---------------------------------------------
//
// A full line decodes in one step where its 64-byte load (the line, and up
// to 4 bytes of what follows, its CR LF among them) fits in the input and
// its store (45 bytes and 19 spare) in the output.
constexpr std::size_t line_step_input = block;
constexpr std::size_t line_step_output = block;
static_assert(line_step_input >= line_length + 2, "the load holds a CR LF after the line");

// Whether the line at `in` is line_length alphabet characters; `values`
// set to their values.
bool classify_line(const unsigned char* in, __m512i& values) {
    return (classify_64(load_64(in), values) & line_chars) == line_chars;
}

// A line of line_length alphabet characters: decodes it and returns 1 + the
// length of its line end (none, LF or CR LF); 0, and nothing written, when
// not all of them are alphabet characters.
std::size_t take_full_line(const unsigned char* in, unsigned char* out) {
    __m512i values;
    if (!classify_line(in, values)) {
        return 0;
    }
    store_packed_64(values, out);
    return 1 + line_end_at(in + line_length);
}

// ---- Characters outside the alphabet inside lines ---------------------
//
// As in the other kernels' decoders, once a block holds characters
// outside the alphabet the values of the others wait in the held store
// (engine/held_values.h), compressed, and blocks of 64 held values are
// packed to bytes from there.

// Packs the blocks of held values that are ready, up to two (a step's two
// blocks make no more ready), and ends the step; returns the groups written
// at `out`. Both packs are made whether a block is ready or not, and count
// only where one was, so that no branch hangs on how many characters the
// blocks kept: a pack that is not ready reads the store past the pending
// values and writes where the next pack goes, inside the room the decoder
// keeps.
std::size_t pack_ready_blocks(Held& held, unsigned char* out) {
    std::size_t groups = 0;
    for (int pack = 0; pack < 2; ++pack) {
        const bool ready = held.step_ready();
        // The first pending value: pending() before where the next block goes.
        store_packed_64(load_64(held.to_compress() - held.pending()), out + 3 * groups);
        if (ready) {
            held.take_step();
        }
        groups += ready ? block_groups : 0;
    }
    held.end_step();
    return groups;
}

// Packs every held value, whole groups only, and returns the groups written
// at `out`; the last pack writes up to 64 bytes from its groups, for the
// caller to overwrite.
std::size_t pack_all_held(Held& held, unsigned char* out) {
    std::size_t groups = 0;
    while (held.pending() >= block) {
        store_packed_64(load_64(held.take_step()), out + 3 * groups);
        groups += block_groups;
    }
    if (!held.empty()) {
        const std::size_t last = held.pending() / 4;
        store_packed_64(load_64(held.take_rest()), out + 3 * groups);
        groups += last;
    }
    return groups;
}

// Where the decoder stands: its own variables, handed to the steps and back.
struct DecodeAt {
    std::size_t pos;     // the next byte to look at
    std::size_t groups;  // groups written
    Held held;           // the last alphabet characters before pos not yet written
};

// Holding: two blocks a step, into the store, and the blocks they make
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
        const __m512i codes_0 = load_64(in + pos);
        const __m512i codes_1 = load_64(in + pos + block);
        __m512i values_0;
        __m512i values_1;
        const std::uint64_t inside_0 = classify_64(codes_0, values_0);
        const std::uint64_t inside_1 = classify_64(codes_1, values_1);
        if (stop_at_26 && (inside_0 & inside_1) != ~std::uint64_t{0} &&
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
// holding: the held values packed, then the line in place, its store over
// the last pack's spare bytes. False, and nothing changed, where the line
// holds characters outside the alphabet.
bool end_holding_at_clean_line(const unsigned char* in, unsigned char* out, DecodeAt& at) {
    __m512i values;
    if (!classify_line(in + at.pos, values)) {
        return false;
    }
    at.groups += pack_all_held(at.held, out + 3 * at.groups);
    store_packed_64(values, out + 3 * at.groups);
    at.groups += groups_per_line;
    at.pos += line_length;
    at.pos += line_end_at(in + at.pos);
    return true;
}

// Clean lines in place, one after another, while nothing is held and the
// loop's bounds allow; returns whether the last look found a clean line.
bool take_clean_lines(const unsigned char* in, unsigned char* out, std::size_t last_pos,
                      std::size_t last_groups, DecodeAt& at) {
    std::size_t line_end = 0;
    while (at.pos <= last_pos && at.groups <= last_groups &&
           (line_end = take_full_line(in + at.pos, out + 3 * at.groups)) > 0) {
        at.groups += groups_per_line;
        at.pos += line_length + line_end - 1;
    }
    return line_end > 0;
}

// One block at `at.pos`: in place when it is clean and nothing is held,
// into the store otherwise; when a look for a line feed is due, only up to
// the first one, and then `line_start` is set. False, and nothing taken,
// at a 26 with stop_at_26.
bool take_block(const unsigned char* in, unsigned char* out, bool stop_at_26, bool look_for_feed,
                DecodeAt& at, bool& line_start) {
    const __m512i codes = load_64(in + at.pos);
    __m512i values;
    std::uint64_t keep = classify_64(codes, values);
    if (stop_at_26 && keep != ~std::uint64_t{0} && holds_26(codes)) {
        return false;
    }
    if (keep == ~std::uint64_t{0} && at.held.empty()) {
        store_packed_64(values, out + 3 * at.groups);
        at.groups += block_groups;
        at.pos += block;
        return true;
    }
    std::size_t taken = block;
    line_start = false;
    if (const std::uint64_t feeds = look_for_feed ? line_feeds(codes) : 0; feeds != 0) {
        taken = static_cast<std::size_t>(__builtin_ctzll(feeds)) + 1;
        keep &= first_bits(taken);
        line_start = true;
    }
    compress_block(values, keep, at.held);
    at.pos += taken;
    at.groups += pack_ready_blocks(at.held, out + 3 * at.groups);
    return true;
}

// Enough input for two blocks (a line reads less), and output for a held
// step, or for what is held and a line after it.
constexpr std::size_t loop_input = 2 * block;
constexpr std::size_t loop_groups = (Held::most_pending + 1 + 2 * block) / 4 + groups_per_line;
constexpr std::size_t loop_output = 3 * loop_groups + block;
static_assert(loop_input >= line_step_input &&
                  loop_output >= 3 * ((Held::most_pending + 1) / 4) + line_step_output &&
                  loop_output >= 3 * 2 * block_groups + block,
              "the room asked for holds a held step, or what is held and a line after it");

// The decoder: a clean stretch with nothing held is decoded in place, line
// after line and then block after block; a block with characters outside
// the alphabet goes into the held store, and so does a clean block while
// values are held, in stretches of held steps between looks for a line
// feed; a line feed followed by a clean line, with whole groups held, ends
// the holding. 26 with stop_at_26, the ends of the spans and whatever is
// still held at the end are left to the portable kernel, from the end of
// the last group decoded.
DecodeRun decode_run_avx512(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room) {
    const std::size_t limit = std::min(room / 3, max_groups);
    // The loop runs while pos <= last_pos and groups <= last_groups, which
    // leave loop_input bytes to read, loop_groups to take and loop_output
    // bytes of room.
    const bool loop_fits = length >= loop_input && limit >= loop_groups && room >= loop_output;
    const std::size_t last_pos = loop_fits ? length - loop_input : 0;
    const std::size_t last_groups =
        loop_fits ? std::min(limit - loop_groups, (room - loop_output) / 3) : 0;
    Held::Store store;
    DecodeAt at{0, 0, Held(store)};
    LineTries tries;          // when to look for a line feed while holding
    bool line_start = false;  // pos is right after a line feed, looked for
    while (loop_fits && at.pos <= last_pos && at.groups <= last_groups) {
        if (at.held.empty()) {
            if (take_clean_lines(in, out, last_pos, last_groups, at)) {
                continue;
            }
        } else if (line_start && at.held.whole_groups()) {
            line_start = false;
            if (end_holding_at_clean_line(in, out, at)) {
                tries.took_line();
                continue;
            }
            tries.failed(at.pos);
        }
        if (!at.held.empty() && !tries.due(at.pos)) {
            // A stretch of steps up to the next look for a line feed,
            // counted down from as many as surely fit.
            const std::size_t steps =
                std::min({(tries.to_go(at.pos) + 2 * block - 1) / (2 * block),
                          (last_pos - at.pos) / (2 * block) + 1,
                          (last_groups - at.groups) / (2 * block_groups) + 1});
            if (take_held_steps(in, out, stop_at_26, steps, at) > 0) {
                break;
            }
            continue;
        }
        if (!take_block(in, out, stop_at_26, tries.due(at.pos), at, line_start)) {
            break;
        }
    }
    const std::size_t consumed =
        at.groups > 0 ? end_of_last_group(in, at.pos, at.held.pending()) : 0;
    const DecodeRun tail =
        decode_run_portable(in + consumed, length - consumed, limit - at.groups, stop_at_26,
                            out + 3 * at.groups, room - 3 * at.groups);
    return DecodeRun{consumed + tail.consumed, at.groups + tail.groups};
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

bool runs_avx512() {
    return cpu_runs_avx512() && cpu_runs_popcnt();
}

}  // namespace

const BulkKernel avx512_kernel = {"avx512", runs_avx512, encode_lines_avx512, encode_groups_avx512,
                                  decode_run_avx512};

}  // namespace quadrix

#else

namespace quadrix {

// Not built for this CPU family: listed, but never run.
const BulkKernel avx512_kernel = kernel_not_built("avx512");

}  // namespace quadrix

#endif
