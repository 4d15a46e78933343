// The portable kernel: plain C++ for any CPU, fast in its own right through
// tables made from the format at compile time, 64-bit loads and stores
// where they save work, and few branches per group. It holds nothing
// particular to one processor: it runs where the CPU has no SIMD kernel of
// its own (x86 without SSSE3, and every family but x86 and arm64), and
// takes the ends of the SIMD kernels' spans: what every SIMD decoder leaves
// at the end of its run, and the last groups of the AVX2 and 128-bit
// encoders (the AVX-512 encoders end with masked loads and stores).
//
// Its tables follow the classic table method of scalar base64 codecs (Nick
// Galbreath's modp_b64, the scalar codec that Wojciech Muła and Daniel
// Lemire measure theirs against in "Faster Base64 Encoding and Decoding
// Using AVX2 Instructions", 2018): decoding looks each character of a group
// up in a table of its own place, whose entries hold the character's bits
// already where they go in the group's bytes, or-ed together with a mark
// for characters outside the alphabet; encoding looks up 12 bits at a time,
// two characters per look-up. The code and the tables are this program's.
#include "engine/kernel_portable.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/format.h"
#include "engine/line_step.h"

namespace quadrix {
namespace {

// ---- Words in memory --------------------------------------------------
//
// Words are loaded and stored with memcpy, which compilers make one load
// or store; the byte order is put right by a swap (one instruction where
// the compiler knows one) on CPUs whose order is not the one needed.

constexpr bool little_endian = std::endian::native == std::endian::little;

constexpr std::uint64_t swap_bytes(std::uint64_t word) {
    word = ((word & 0x00FF00FF00FF00FFull) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFull);
    word = ((word & 0x0000FFFF0000FFFFull) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFull);
    return (word << 32) | (word >> 32);
}
static_assert(swap_bytes(0x0102030405060708ull) == 0x0807060504030201ull);

// The 8 bytes at `in` as one number, the first byte highest.
inline std::uint64_t load_first_highest(const unsigned char* in) {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    return little_endian ? swap_bytes(word) : word;
}

// Writes the bytes of `word` to `out`, the lowest first.
inline void store_lowest_first(unsigned char* out, std::uint64_t word) {
    if constexpr (!little_endian) {
        word = swap_bytes(word);
    }
    std::memcpy(out, &word, sizeof word);
}

inline void store_lowest_first(unsigned char* out, std::uint32_t word) {
    if constexpr (!little_endian) {
        word = static_cast<std::uint32_t>(swap_bytes(word) >> 32);
    }
    std::memcpy(out, &word, sizeof word);
}

// ---- Encoding ---------------------------------------------------------

// The characters of a group's two halves (12 bits each), as the low and the
// high 16 bits of the group's four characters, the first character lowest:
// a group is one look-up in each table, or-ed, and one 4-byte store. The
// second table holds its pairs already shifted, which leaves no shift to do
// (fewer instructions and faster than four 2-byte stores; joining pairs by
// a shift ran slower than the 2-byte stores, and or-ing the two groups into
// one 8-byte store no faster than them: bench/NOTES.md). The two tables
// take 24 KiB, within the first-level cache.
struct FirstHalves {
    std::uint16_t characters[4096];
};

struct SecondHalves {
    std::uint32_t characters[4096];
};

// The two characters of a half, the first in the low byte; the half's two
// values are those of places 2 and 3 of a group.
constexpr std::uint16_t half_characters(unsigned half) {
    const auto first = static_cast<unsigned char>(alphabet[group_value(half, 2)]);
    const auto second = static_cast<unsigned char>(alphabet[group_value(half, 3)]);
    return static_cast<std::uint16_t>(first | second << 8);
}

constexpr FirstHalves make_first_halves() {
    FirstHalves table{};
    for (unsigned half = 0; half < 4096; ++half) {
        table.characters[half] = half_characters(half);
    }
    return table;
}

constexpr SecondHalves make_second_halves() {
    SecondHalves table{};
    for (unsigned half = 0; half < 4096; ++half) {
        table.characters[half] = std::uint32_t{half_characters(half)} << 16;
    }
    return table;
}

constexpr FirstHalves first_halves = make_first_halves();
constexpr SecondHalves second_halves = make_second_halves();
static_assert(first_halves.characters[0] == ('A' | 'A' << 8));
static_assert(second_halves.characters[4095] == static_cast<std::uint32_t>('/' << 16 | '/' << 24));

// The four characters of the group whose two halves are `high` and `low`.
inline std::uint32_t group_characters(std::uint64_t high, std::uint64_t low) {
    return first_halves.characters[high] | second_halves.characters[low];
}

// Two groups, 6 bytes read with one 8-byte load, to their 8 characters.
inline void encode_two_groups(const unsigned char* in, unsigned char* out) {
    // The 48 bits of the two groups, most significant first, from bit 63 down.
    const std::uint64_t bits = load_first_highest(in);
    store_lowest_first(out, group_characters(bits >> 52, (bits >> 40) & 0xFFFu));
    store_lowest_first(out + 4, group_characters((bits >> 28) & 0xFFFu, (bits >> 16) & 0xFFFu));
}

// One group, reading its 3 bytes only.
inline void encode_one_group(const unsigned char* in, unsigned char* out) {
    const std::uint32_t bits = group_of_bytes(in[0], in[1], in[2]);
    store_lowest_first(out, group_characters(bits >> 12, bits & 0xFFFu));
}

// Groups 0 to 13 in pairs (the last load reads bytes 36 to 43 of the 45),
// then group 14 and the line feed.
void encode_lines_portable(const unsigned char* in, std::size_t lines, unsigned char* out) {
    constexpr std::size_t pairs_per_line = groups_per_line / 2;
    static_assert(6 * (pairs_per_line - 1) + 8 <= line_bytes, "the loads stay in the line");
    for (std::size_t line = 0; line < lines; ++line, in += line_bytes, out += line_text_bytes) {
        for (std::size_t pair = 0; pair < pairs_per_line; ++pair) {
            encode_two_groups(in + 6 * pair, out + 8 * pair);
        }
        encode_one_group(in + line_bytes - 3, out + line_length - 4);
        out[line_length] = '\n';
    }
}

// ---- Decoding ---------------------------------------------------------

// For each of the four places of a group: the character's bits within the
// group's three bytes, laid out as the bytes are written (byte 0 in bits 0
// to 7), or outside_mark. The four entries of a group or-ed together give
// the three bytes ready to store, with outside_mark's bits set where any of
// the four is outside the alphabet.
constexpr std::uint32_t outside_mark = 0xFF000000u;

struct PlaceTables {
    std::uint32_t place[4][256];
};

// The group's bytes in the order they are written, byte 0 lowest.
constexpr std::uint32_t bytes_in_order(std::uint32_t group) {
    return group_byte(group, 0) | group_byte(group, 1) << 8 | group_byte(group, 2) << 16;
}

constexpr PlaceTables make_place_tables() {
    PlaceTables tables{};
    for (int place = 0; place < 4; ++place) {
        for (unsigned code = 0; code < 256; ++code) {
            const unsigned value = reverse_table.value[code];
            tables.place[place][code] = value == not_in_alphabet
                                            ? outside_mark
                                            : bytes_in_order(value << value_shift(place));
        }
    }
    return tables;
}

constexpr PlaceTables place_tables = make_place_tables();
static_assert(place_tables.place[0][unsigned{'/'}] == bytes_in_order(group_of_values(63, 0, 0, 0)));
static_assert(place_tables.place[2][unsigned{'B'}] == bytes_in_order(group_of_values(0, 0, 1, 0)));

constexpr bool has_outside(std::uint32_t bytes) {
    return (bytes & outside_mark) != 0;
}

inline std::uint32_t group_at(const unsigned char* in) {
    return place_tables.place[0][in[0]] | place_tables.place[1][in[1]] |
           place_tables.place[2][in[2]] | place_tables.place[3][in[3]];
}

// The 4 characters at `in` as one number, the first lowest.
inline std::uint32_t load_characters(const unsigned char* in) {
    std::uint32_t word;
    std::memcpy(&word, in, sizeof word);
    return little_endian ? word : static_cast<std::uint32_t>(swap_bytes(word) >> 32);
}

// group_at for the characters of a word (the first lowest), taken out by
// shifts where group_at loads them one by one.
inline std::uint32_t group_of_characters(std::uint32_t characters) {
    return place_tables.place[0][characters & 0xFFu] |
           place_tables.place[1][(characters >> 8) & 0xFFu] |
           place_tables.place[2][(characters >> 16) & 0xFFu] |
           place_tables.place[3][characters >> 24];
}

inline void put_three(std::uint32_t bytes, unsigned char* out) {
    out[0] = static_cast<unsigned char>(bytes);
    out[1] = static_cast<unsigned char>(bytes >> 8);
    out[2] = static_cast<unsigned char>(bytes >> 16);
}

// A full line of alphabet characters decodes with one branch per pair of
// groups: its input (and a CR LF after it) must be there, and room for its
// bytes: the last 8-byte store ends inside them.
constexpr std::size_t line_step_input = line_length + 2;
constexpr std::size_t line_step_output = line_bytes;
static_assert(6 * (groups_per_line / 2 - 1) + 8 <= line_step_output);

// The line_length characters at `in` to their line_bytes bytes; false when
// any of them is outside the alphabet, and then what was written does not
// count.
//
// Each character costs a table load; loading the character itself as well
// makes two loads a character, and the loads are then what the step waits
// for, while taking all of them out of words makes it wait for the shifts.
// Half of each kind keeps both busy: the first group of each pair is loaded
// byte by byte, the second as one word (faster in the kernel benchmark than
// bytes alone or words alone: bench/NOTES.md).
// A branch per pair, not one mark or-ed over the line, leaves the compiler
// registers enough for the pairs.
inline bool decode_full_line(const unsigned char* in, unsigned char* out) {
    for (std::size_t pair = 0; pair < groups_per_line / 2; ++pair, in += 8, out += 6) {
        const std::uint32_t first = group_at(in);
        const std::uint32_t second = group_of_characters(load_characters(in + 4));
        if (has_outside(first | second)) {
            return false;
        }
        store_lowest_first(out, first | std::uint64_t{second} << 24);
    }
    const std::uint32_t last = group_at(in);
    put_three(last, out);
    return !has_outside(last);
}

}  // namespace

void encode_groups_portable(const unsigned char* in, std::size_t groups, unsigned char* out) {
    // Pairs while the 8-byte load stays within the groups' bytes.
    for (; groups >= 3; groups -= 2, in += 6, out += 8) {
        encode_two_groups(in, out);
    }
    for (; groups > 0; --groups, in += 3, out += 4) {
        encode_one_group(in, out);
    }
}

namespace {

// Group steps run while a group and the two bytes after it can be read and
// a 4-byte store fits.
constexpr std::size_t group_step_input = 6;
constexpr std::size_t group_step_output = 4;

// Where the decoder stands, and how far it may go. Its functions are
// inlined into decode_groups, where the fields stay in registers.
struct Decoding {
    const unsigned char* in;
    std::size_t length;
    unsigned char* out;
    std::size_t room;
    std::size_t limit;  // the most groups to take
    // The next byte to look at; bytes before it and after consumed are skipped.
    std::size_t pos = 0;
    std::size_t consumed = 0;  // right after the last group's fourth character
    std::size_t groups = 0;
    LineTries tries;
};

// The line step: full lines of alphabet characters, one after another,
// where the step is due, while a line fits. Whether it is due is asked
// once, and whether a line was taken once at the end, not at every line;
// the limits are two bounds worked out before the loop, which leaves it
// the registers it needs.
[[gnu::always_inline]] inline void take_lines(Decoding& at) {
    if (!at.tries.due(at.pos) || at.length - at.pos < line_step_input ||
        at.limit - at.groups < groups_per_line || at.room - 3 * at.groups < line_step_output) {
        return;
    }
    const std::size_t last_pos = at.length - line_step_input;
    const std::size_t last_groups = at.limit - groups_per_line < (at.room - line_step_output) / 3
                                        ? at.limit - groups_per_line
                                        : (at.room - line_step_output) / 3;
    // The output as a pointer that moves with the lines, the groups counted
    // from it at the end: one register fewer in the loop.
    const unsigned char* const in = at.in;
    unsigned char* to = at.out + 3 * at.groups;
    unsigned char* const last_to = at.out + 3 * last_groups;
    std::size_t pos = at.pos;
    bool failed = false;
    while (pos <= last_pos && to <= last_to) {
        if (!decode_full_line(in + pos, to)) {
            failed = true;
            break;
        }
        to += line_bytes;
        pos += line_length;
        at.consumed = pos;
        pos += line_end_at(in + pos);
    }
    const auto groups = static_cast<std::size_t>(to - at.out) / 3;
    if (groups != at.groups) {
        at.tries.took_line();
    }
    if (failed) {
        at.tries.failed(pos);
    }
    at.pos = pos;
    at.groups = groups;
}

// The group step: groups of four alphabet characters with one branch each,
// the characters below '+' after each (a blank, tab or CR, a line feed, or
// one of them and a line feed) skipped on the way. Stops before a group
// with characters outside the alphabet inside it, and where the limits
// leave fewer than group_step_input bytes or a 4-byte store; true when it
// stopped after a line end where the line step is due.
template <bool stop_at_26>
[[gnu::always_inline]] inline bool take_groups(Decoding& at) {
    const unsigned char* const in = at.in;
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    std::size_t steps = (at.length - pos) / group_step_input;
    const std::size_t fit = at.room - 3 * groups >= group_step_output
                                ? (at.room - 3 * groups - group_step_output) / 3 + 1
                                : 0;
    steps = steps < at.limit - groups ? steps : at.limit - groups;
    steps = steps < fit ? steps : fit;
    bool line_due = false;
    // Four steps to a turn of the loop share its counting (fewer
    // instructions on text with blanks inside lines). GCC and Clang both
    // take this pragma.
#pragma GCC unroll 4
    for (; steps > 0; --steps) {
        const std::uint32_t bytes = group_at(in + pos);
        if (has_outside(bytes)) {
            break;
        }
        store_lowest_first(at.out + 3 * groups, bytes);
        ++groups;
        pos += 4;
        at.consumed = pos;
        // A branch, not a sum: the next group's loads then need not wait
        // for this byte, and a blank after every group (or after every
        // fifth) is a pattern the branch predictor learns. Every byte below
        // '+' is outside the alphabet, the line feed among them; one other
        // may come before the line feed (a blank, tab or CR).
        unsigned char next = in[pos];
        if (next < '+') [[unlikely]] {
            if (next != '\n') {
                if (next == 26 && stop_at_26) {
                    continue;
                }
                next = in[++pos];
            }
            if (next == '\n') {
                ++pos;
                if (at.tries.due(pos)) {
                    line_due = true;
                    break;
                }
            }
        }
    }
    at.pos = pos;
    at.groups = groups;
    return line_due;
}

// The gather: the next group, with characters outside the alphabet inside
// it, one character at a time; false where the input (or a 26 with
// stop_at_26) ends before its fourth character.
template <bool stop_at_26>
[[gnu::always_inline]] inline bool gather_group(Decoding& at) {
    unsigned char codes[4];
    int found = 0;
    for (; found < 4 && at.pos < at.length; ++at.pos) {
        const unsigned char code = at.in[at.pos];
        if (in_alphabet(code)) {
            codes[found++] = code;
        } else if (code == 26 && stop_at_26) {
            break;
        }
    }
    if (found < 4) {
        return false;
    }
    put_three(group_at(codes), at.out + 3 * at.groups);
    ++at.groups;
    at.consumed = at.pos;
    return true;
}

// ---- The gather stretch ----------------------------------------------
//
// Where characters outside the alphabet fall inside groups at random, the
// group step stops at every other group and the gather's branches go wrong
// at every other character. The stretch takes gather_round characters a
// round with no branch on them: each is stored after those kept before it
// in a small held store, and the count advances by whether it is in the
// alphabet (the compress step, one character at a time); then the whole
// groups stored are decoded by the table, and the last few (fewer than
// four) move back to the start.
constexpr std::size_t gather_round = 64;
// The most whole groups a round can finish, with three held before it.
constexpr std::size_t gather_round_groups = (3 + gather_round) / 4;
// A round's last 4-byte store ends one byte after its groups.
constexpr std::size_t gather_round_output = 3 * gather_round_groups + 1;
// The store: three held, a round, and the 4-byte move back from the end.
constexpr std::size_t gather_store = 3 + gather_round + 4;

// 1 for each alphabet character, 0 for every other byte: what a character
// adds to the count of held ones.
struct KeepTable {
    unsigned char keep[256];
};

constexpr KeepTable make_keep_table() {
    KeepTable table{};
    for (unsigned code = 0; code < 256; ++code) {
        table.keep[code] = in_alphabet(static_cast<unsigned char>(code)) ? 1 : 0;
    }
    return table;
}

constexpr KeepTable keep_table = make_keep_table();
static_assert(keep_table.keep[unsigned{'A'}] == 1 && keep_table.keep[unsigned{' '}] == 0);

// The gather stretch from `pos`, round after round until the line step is
// due again (the stretch counts as a failed try: the group step stopped
// inside a group here), or until the limits or a 26 with stop_at_26; it
// ends right after its last group's fourth character (the held ones after
// it are read again by the next step), and the group step and the line
// step then take the text again. False, and nothing taken, where no round
// fits or the first finished no group.
template <bool stop_at_26>
[[gnu::always_inline]] inline bool take_gathered(Decoding& at) {
    if (at.length - at.pos < gather_round || at.limit - at.groups < gather_round_groups ||
        at.room - 3 * at.groups < gather_round_output) {
        return false;
    }
    const std::size_t last_pos = at.length - gather_round;
    const std::size_t last_groups =
        at.limit - gather_round_groups < (at.room - gather_round_output) / 3
            ? at.limit - gather_round_groups
            : (at.room - gather_round_output) / 3;
    const unsigned char* const in = at.in;
    unsigned char* const out = at.out;
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    if (at.tries.due(pos)) {
        at.tries.failed(pos);
    }
    unsigned char held[gather_store] = {};
    std::size_t count = 0;  // held, fewer than four between rounds
    do {
        if (stop_at_26 && std::memchr(in + pos, 26, gather_round) != nullptr) {
            break;
        }
#pragma GCC unroll 8
        for (std::size_t i = 0; i < gather_round; ++i) {
            const unsigned char code = in[pos + i];
            held[count] = code;
            count += keep_table.keep[code];
        }
        pos += gather_round;
        const std::size_t whole = count / 4;
        // Each character loaded on its own: a 4-byte load of the four just
        // stored one by one would wait for them to reach the cache.
        for (std::size_t group = 0; group < whole; ++group) {
            store_lowest_first(out + 3 * (groups + group), group_at(held + 4 * group));
        }
        groups += whole;
        std::memcpy(held, held + 4 * whole, 4);
        count -= 4 * whole;
    } while (!at.tries.due(pos) && pos <= last_pos && groups <= last_groups);
    if (groups == at.groups) {
        return false;
    }
    const std::size_t end = end_of_last_group(in, pos, count);
    at.pos = end;
    at.consumed = end;
    at.groups = groups;
    return true;
}

// Where the group step stopped: a clean group that the group step's limits
// left (writing its 3 bytes only), a character outside the alphabet
// skipped, a gather stretch, or one group gathered. False at the end of
// what can be taken.
template <bool stop_at_26>
[[gnu::always_inline]] inline bool take_one_group(Decoding& at) {
    if (at.length - at.pos >= 4) {
        const std::uint32_t bytes = group_at(at.in + at.pos);
        if (!has_outside(bytes)) {
            put_three(bytes, at.out + 3 * at.groups);
            ++at.groups;
            at.pos += 4;
            at.consumed = at.pos;
            return true;
        }
        const unsigned char code = at.in[at.pos];
        if (!in_alphabet(code) && !(code == 26 && stop_at_26)) {
            ++at.pos;
            return true;
        }
    }
    return take_gathered<stop_at_26>(at) || gather_group<stop_at_26>(at);
}

// Three ways, the fastest first: the line step, the group step, and the
// gather where characters outside the alphabet lie inside a group. Made
// once for each value of stop_at_26, so that the steps need not ask it.
template <bool stop_at_26>
DecodeRun decode_groups(const unsigned char* in, std::size_t length, std::size_t max_groups,
                        unsigned char* out, std::size_t room) {
    Decoding at{in, length, out, room, room / 3 < max_groups ? room / 3 : max_groups, 0, 0, 0, {}};
    while (at.groups < at.limit) {
        take_lines(at);
        if (take_groups<stop_at_26>(at)) {
            continue;
        }
        if (at.groups >= at.limit || !take_one_group<stop_at_26>(at)) {
            break;
        }
    }
    return DecodeRun{at.consumed, at.groups};
}

}  // namespace

DecodeRun decode_run_portable(const unsigned char* in, std::size_t length, std::size_t max_groups,
                              bool stop_at_26, unsigned char* out, std::size_t room) {
    return stop_at_26 ? decode_groups<true>(in, length, max_groups, out, room)
                      : decode_groups<false>(in, length, max_groups, out, room);
}

const BulkKernel portable_kernel = {"portable", runs_everywhere, encode_lines_portable,
                                    encode_groups_portable, decode_run_portable};

}  // namespace quadrix
