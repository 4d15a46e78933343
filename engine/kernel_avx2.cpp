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

// Where a group reaches over characters outside the alphabet, decoding goes
// through a small store of 6-bit values: runs of alphabet characters are
// gathered there first, the characters outside the alphabet left out, and
// whole groups of it are then packed into bytes.
constexpr std::size_t gathered_limit = 256;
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

// The characters outside the alphabet from `first` on (which is one), up to
// the next alphabet character or the end of the 32; 0 when the one at
// `first` is a 26 that ends the text.
__attribute__((target("avx2"))) std::size_t outside_run(__m256i codes, unsigned outside,
                                                        unsigned first, bool stop_at_26) {
    if (stop_at_26) {
        outside &= ~static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(26))));
    }
    return static_cast<std::size_t>(__builtin_ctzll(~(std::uint64_t{outside} >> first)));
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
            const std::size_t skipped = outside_run(codes, outside, inside_run, stop_at_26);
            if (skipped == 0) {
                g.stopped = true;
                return;
            }
            g.pos += skipped;
        }
    }
}

// 32 values, a b c d for each group, to the group's 3 bytes in the first 24.
__attribute__((target("avx2"))) __m256i pack_32(__m256i values) {
    // a b c d to the 12-bit pairs ab, cd, then to the 24 bits abcd.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i order =
        _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_shuffle_epi8(groups, order);
    return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

// Packs `count` gathered values (a multiple of 4) into bytes; `out` has
// room for `room` bytes, at least 3 for every 4 values.
__attribute__((target("avx2"))) void pack(std::size_t count, unsigned char* out, std::size_t room) {
    std::size_t done = 0;
    for (; count - done >= 32 && room >= 32; done += 32, out += 24, room -= 24) {
        const __m256i values = _mm256_load_si256(reinterpret_cast<const __m256i*>(gathered + done));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pack_32(values));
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

// A line of 60 alphabet characters: decodes it (reading 64 bytes, writing
// 53) and returns 1 + the length of its line end (none, LF or CR LF); 0 when
// the 60 are not all alphabet characters. The next position hangs on a
// well-predicted branch only, not on the characters' classes, so that line
// after line the loads need not wait for each other.
__attribute__((target("avx2"))) std::size_t take_full_line(const unsigned char* in,
                                                           unsigned char* out) {
    __m256i head;
    __m256i tail;
    const unsigned outside =
        classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), head) |
        classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 28)), tail);
    if (outside != 0) {
        return 0;
    }
    // Characters 28 to 59 give bytes 21 to 44; the group in both is the same.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pack_32(head));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 21), pack_32(tail));
    if (in[60] == '\n') {
        return 2;
    }
    return in[60] == '\r' && in[61] == '\n' ? 3 : 1;
}

// Where runs of alphabet characters begin and end on group boundaries (the
// lines of this and most encoders), each 32 bytes are decoded in place:
// their whole groups packed straight to the output, the characters outside
// the alphabet after them skipped. Elsewhere groups are gathered first.
__attribute__((target("avx2"))) DecodeRun decode_run_avx2(const unsigned char* in,
                                                          std::size_t length,
                                                          std::size_t max_groups, bool stop_at_26,
                                                          unsigned char* out, std::size_t room) {
    const std::size_t limit = room / 3 < max_groups ? room / 3 : max_groups;
    DecodeRun run;
    std::size_t pos =
        0;  // next byte to look at; bytes before it and after run.consumed are skipped
    bool stopped = false;
    while (!stopped && length - pos >= 32 && limit - run.groups >= 8 &&
           room - 3 * run.groups >= 32) {
        if (length - pos >= 64 && limit - run.groups >= 15 && room - 3 * run.groups >= 53) {
            const std::size_t line_end = take_full_line(in + pos, out + 3 * run.groups);
            if (line_end > 0) {
                run.groups += 15;
                pos += 60;
                run.consumed = pos;
                pos += line_end - 1;
                continue;
            }
        }
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + pos));
        __m256i values;
        const unsigned outside = classify_32(codes, values);
        const unsigned inside_run =
            outside == 0 ? 32u : static_cast<unsigned>(__builtin_ctz(outside));
        if (inside_run % 4 == 0) {
            if (inside_run > 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * run.groups),
                                    pack_32(values));
                run.groups += inside_run / 4;
                pos += inside_run;
                run.consumed = pos;
            }
            if (inside_run < 32) {
                const std::size_t skipped = outside_run(codes, outside, inside_run, stop_at_26);
                stopped = skipped == 0;
                pos += skipped;
            }
            continue;
        }
        Gathering g;
        g.pos = pos;
        const std::size_t groups_left = limit - run.groups;
        gather(in, length, groups_left < gathered_limit / 4 ? 4 * groups_left : gathered_limit,
               stop_at_26, g);
        const std::size_t spare = g.count % 4;
        const std::size_t whole = g.count - spare;
        pack(whole, out + 3 * run.groups, room - 3 * run.groups);
        run.groups += whole / 4;
        if (whole > 0) {
            run.consumed = spare == 0 ? g.pos : back_over(in, g.pos, spare);
        }
        pos = run.consumed;
        if (spare != 0 || g.stopped || whole == 0) {
            stopped = g.stopped;
            break;
        }
    }
    if (!stopped && run.groups < limit) {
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
