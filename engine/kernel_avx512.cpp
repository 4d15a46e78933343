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
// Only the functions inside the target region (engine/x86_target_avx512.h)
// are compiled for AVX-512; the kernel's runs_here and the rest of the
// program run on any x86 CPU, and the kernel is used only where the CPU and
// the operating system report every subset it needs.
#include "engine/kernel_registry.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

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
constexpr std::size_t block_text = 64;
constexpr std::size_t block_groups = block_text / 4;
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
static_assert(line_text_bytes <= block_text && line_bytes <= block_bytes);

}  // namespace

// ---- The AVX-512 functions --------------------------------------------

#include "engine/x86_target_avx512.h"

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
    static_assert(2 * line_bytes >= block_text && 2 * line_text_bytes >= block_text,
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
    constexpr std::size_t whole_load_groups = (block_text + 2) / 3;
    for (; groups >= whole_load_groups;
         groups -= block_groups, in += block_bytes, out += block_text) {
        store_64(encode_48(load_64(in)), out);
    }
    for (; groups > 0; in += block_bytes, out += block_text) {
        const std::size_t step = std::min(groups, block_groups);
        const __m512i bytes = _mm512_maskz_loadu_epi8(first_bits(3 * step), in);
        _mm512_mask_storeu_epi8(out, first_bits(4 * step), encode_48(bytes));
        groups -= step;
    }
}

// ---- Decoding ------------------------------------------------------------

// The kernel's primitives for the shared decode loop (engine/decode_loop.h).
struct Avx512 {
    static constexpr std::size_t block = block_text;
    // A pack's load of 64 held values waits where it spans compress stores
    // still in flight, and the shared lag is only two of these blocks: a lag
    // of eight, as the shared one is of the 128-bit kernels' blocks (four of
    // AVX2's), loads stores long done (bench/NOTES.md, 2027-01-02).
    static constexpr std::size_t held_lag = 512;
    // A full line of 60 characters is one block.
    static constexpr std::array<std::size_t, 1> line_starts = {0};
    using Vector = __m512i;
    using Mask = std::uint64_t;
    static_assert(std::numeric_limits<Mask>::digits == block && block_bytes == 48);

    static Vector load(const unsigned char* in) { return load_64(in); }

    // 64 characters: a bit for each one inside the alphabet, and their
    // 6-bit values in `values`.
    static Mask classify(Vector codes, Vector& values) {
        values = _mm512_permutex2var_epi8(load_table(translation.half[0]), codes,
                                          load_table(translation.half[1]));
        // The top bit: set by the mark, or by the code itself from 128 on.
        return ~static_cast<Mask>(_mm512_movepi8_mask(_mm512_or_si512(values, codes)));
    }

    // The line's 60 characters, in one load with up to 4 of what follows.
    static bool classify_line(const unsigned char* in, Vector (&values)[1]) {
        return (classify(load(in), values[0]) & line_chars) == line_chars;
    }

    // 64 values, A B C D for each group, to the groups' 3 bytes each: 48
    // bytes at `out`, and 16 spare after them.
    static void store_packed(Vector values, unsigned char* out) {
        using nibbles::lane16;
        using nibbles::lane32;
        // Pairs A B and C D to 0000AAAA AABBBBBB and 0000CCCC CCDDDDDD, then
        // the two halves to the 24-bit group, as the AVX2 kernel does.
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(lane16(1u << 6, 1u)));
        const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(lane32(1u << 12, 1u)));
        store_64(permute_bytes(load_table(pack_order), groups), out);
    }

    // The compress step: the values whose bit is set in `keep`, in order,
    // after those held; one compress in a register and one whole store.
    template <class Held>
    static void compress(Vector values, Mask keep, Held& held) {
        store_64(_mm512_maskz_compress_epi8(keep, values), held.to_compress());
        held.took(static_cast<std::size_t>(std::popcount(keep)));
    }

    static bool holds_26(Vector codes) {
        return _mm512_cmpeq_epi8_mask(codes, _mm512_set1_epi8(26)) != 0;
    }

    static Mask line_feeds(Vector codes) {
        return _mm512_cmpeq_epi8_mask(codes, _mm512_set1_epi8('\n'));
    }
};

}  // namespace

}  // namespace quadrix

// The loop, compiled here for AVX-512 (its includes are all above).
#include "engine/decode_loop.h"

namespace quadrix {
namespace {

DecodeRun decode_run_avx512(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room) {
    return decode_loop::decode_run(Avx512{}, in, length, max_groups, stop_at_26, out, room);
}

}  // namespace

#include "engine/x86_target_end.h"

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
