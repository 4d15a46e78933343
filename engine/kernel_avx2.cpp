// The AVX2 kernel. Its functions are compiled for AVX2 one by one (target
// attribute), so the rest of the program runs on any x86 CPU; the kernel is
// chosen only where the CPU reports AVX2.
#include "engine/bulk_kernel.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "engine/bulk_tables.h"
#include "engine/kernel_scalar.h"

namespace quadrix {
namespace {

// Encoding, 24 bytes to 32 characters: each 128-bit half takes 12 bytes.
// The low half is loaded from `in`, the high half from in + 8, so its 12
// bytes start at its fourth byte; no byte past in + 23 is read.
__attribute__((target("avx2"))) __m256i load_24(const unsigned char* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Turns 24 bytes into 32 characters.
__attribute__((target("avx2"))) __m256i encode_24(const unsigned char* in) {
    // Each group b0 b1 b2 to the 32 bits b1 b0 b2 b1, so that every 6-bit
    // value lies inside one 16-bit half.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                            5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14);
    const __m256i bytes = _mm256_shuffle_epi8(load_24(in), spread);
    // Values 0 and 2 moved down by multiplying the high half, 1 and 3 moved
    // up by multiplying the low half.
    const __m256i even = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i odd = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(even, odd);
    // Each value's class: 0 for 26 to 51, 1 to 10 for the digits, 11 for
    // '+', 12 for '/', 13 for 0 to 25; then the class's distance to ASCII.
    __m256i kind = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    const __m256i capital = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
    kind = _mm256_or_si256(kind, _mm256_and_si256(capital, _mm256_set1_epi8(13)));
    const __m256i distance =
        _mm256_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0,  //
                         71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(distance, kind));
}

// A full line: characters 0 to 31 from bytes 0 to 23, characters 28 to 59
// from bytes 21 to 44 (the four characters in both are the same).
__attribute__((target("avx2"))) void encode_lines_avx2(const unsigned char* in, std::size_t lines,
                                                       unsigned char* out) {
    for (std::size_t line = 0; line < lines; ++line, in += line_bytes, out += line_text_bytes) {
        const __m256i head = encode_24(in);
        const __m256i tail = encode_24(in + 21);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), head);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 28), tail);
        out[60] = '\n';
    }
}

// Eight groups at a time, the rest one by one.
__attribute__((target("avx2"))) void encode_groups_avx2(const unsigned char* in, std::size_t groups,
                                                        unsigned char* out) {
    for (; groups >= 8; groups -= 8, in += 24, out += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), encode_24(in));
    }
    encode_groups(in, groups, out);
}

// Decoding goes through a small store of 6-bit values: runs of alphabet
// characters are gathered there first, the characters outside the alphabet
// left out, and whole groups of it are then packed into bytes.
constexpr std::size_t gathered_limit = 4096;
alignas(32) unsigned char gathered[gathered_limit + 32];

struct Gathering {
    std::size_t pos = 0;    // next input byte
    std::size_t count = 0;  // values gathered
    bool stopped = false;   // met a 26 that ends the text
};

// 32 characters: a bit for each one outside the alphabet, and the 6-bit
// values of those inside it.
__attribute__((target("avx2"))) unsigned classify_32(__m256i codes, __m256i& values) {
    // A character is outside the alphabet when the entries of its low and its
    // high nibble share a bit: bit 0 for 0x2_ other than '+' and '/', bit 1
    // for 0x3A to 0x3F, bit 2 for '@' and '`', bit 3 for 0x5B to 0x5F and
    // 0x7B to 0x7F, bit 4 for every high nibble without alphabet characters.
    const __m256i low_bits = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                              0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,  //
                                              0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                              0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i high_bits = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  //
                                               0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(codes, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(codes, 4), nibble);
    const __m256i shared =
        _mm256_and_si256(_mm256_shuffle_epi8(low_bits, low), _mm256_shuffle_epi8(high_bits, high));
    const auto inside = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(shared, _mm256_setzero_si256())));
    // Distance from ASCII to the value by high nibble; '/' moves to row 1.
    const __m256i distance =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                         0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i row = _mm256_add_epi8(high, _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('/')));
    values = _mm256_add_epi8(codes, _mm256_shuffle_epi8(distance, row));
    return ~inside;
}

// Gathers up to `wanted` values from in[g.pos, length), 32 bytes at a time.
__attribute__((target("avx2"))) void gather(const unsigned char* in, std::size_t length,
                                            std::size_t wanted, bool stop_at_26, Gathering& g) {
    while (g.count < wanted && length - g.pos >= 32) {
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + g.pos));
        __m256i values;
        const unsigned outside = classify_32(codes, values);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gathered + g.count), values);
        const unsigned inside_run =
            outside == 0 ? 32u : static_cast<unsigned>(__builtin_ctz(outside));
        const std::size_t room = wanted - g.count;
        const std::size_t taken = inside_run < room ? inside_run : room;
        g.count += taken;
        g.pos += taken;
        if (taken < 32 && taken == inside_run) {
            unsigned skippable = outside;
            if (stop_at_26) {
                skippable &= ~static_cast<unsigned>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(26))));
            }
            // The run of skippable characters from inside_run on.
            const std::uint64_t rest = ~(std::uint64_t{skippable} >> inside_run);
            const auto skipped = static_cast<std::size_t>(__builtin_ctzll(rest));
            if (skipped == 0) {
                g.stopped = true;
                return;
            }
            g.pos += skipped;
        }
    }
}

// Packs `count` values (a multiple of 4) into bytes; `out` has room for
// `room` bytes, at least 3 for every 4 values.
__attribute__((target("avx2"))) void pack(std::size_t count, unsigned char* out, std::size_t room) {
    std::size_t done = 0;
    for (; count - done >= 32 && room >= 32; done += 32, out += 24, room -= 24) {
        const __m256i values = _mm256_load_si256(reinterpret_cast<const __m256i*>(gathered + done));
        // a b c d to the 12-bit pairs ab, cd, then to the 24 bits abcd.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i order =
            _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                             2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        const __m256i lanes = _mm256_shuffle_epi8(groups, order);
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }
    for (; done < count; done += 4, out += 3) {
        const unsigned char* v = gathered + done;
        const unsigned bits =
            (unsigned{v[0]} << 18) | (unsigned{v[1]} << 12) | (unsigned{v[2]} << 6) | v[3];
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
    }
}

// The position of the first of the last `values` alphabet characters before `pos`.
std::size_t back_over(const unsigned char* in, std::size_t pos, std::size_t values) {
    while (values > 0) {
        --pos;
        if (in_alphabet(in[pos])) {
            --values;
        }
    }
    return pos;
}

__attribute__((target("avx2"))) DecodeRun decode_run_avx2(const unsigned char* in,
                                                          std::size_t length,
                                                          std::size_t max_groups, bool stop_at_26,
                                                          unsigned char* out, std::size_t room) {
    const std::size_t limit = room / 3 < max_groups ? room / 3 : max_groups;
    DecodeRun run;
    Gathering g;
    while (run.groups < limit && !g.stopped && length - g.pos >= 32) {
        const std::size_t groups_left = limit - run.groups;
        const std::size_t wanted =
            groups_left < gathered_limit / 4 ? 4 * groups_left : gathered_limit;
        g.count = 0;
        gather(in, length, wanted, stop_at_26, g);
        const std::size_t spare = g.count % 4;
        const std::size_t whole = g.count - spare;
        if (whole == 0) {
            break;
        }
        pack(whole, out + 3 * run.groups, room - 3 * run.groups);
        run.groups += whole / 4;
        run.consumed = spare == 0 ? g.pos : back_over(in, g.pos, spare);
        g.pos = run.consumed;
        if (spare != 0) {
            break;
        }
    }
    if (run.groups < limit && !g.stopped) {
        const DecodeRun tail =
            decode_run_scalar(in + run.consumed, length - run.consumed, limit - run.groups,
                              stop_at_26, out + 3 * run.groups, room - 3 * run.groups);
        run.consumed += tail.consumed;
        run.groups += tail.groups;
    }
    return run;
}

const BulkKernel avx2 = {"avx2", encode_lines_avx2, encode_groups_avx2, decode_run_avx2};

}  // namespace

const BulkKernel* const avx2_kernel = &avx2;

}  // namespace quadrix

#else

namespace quadrix {
const BulkKernel* const avx2_kernel = nullptr;
}

#endif
