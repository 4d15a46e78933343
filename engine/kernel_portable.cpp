// The portable kernel: plain C++ for any CPU, fast in its own right through
// tables made from the format at compile time.
#include "engine/kernel_portable.h"

#include <cstdint>
#include <cstring>

#include "engine/format.h"

namespace quadrix {
namespace {

// The two characters of each 12-bit value (half a group), first character first.
struct EncodePairs {
    unsigned char text[4096][2];
};

constexpr EncodePairs make_encode_pairs() {
    EncodePairs pairs{};
    for (unsigned half = 0; half < 4096; ++half) {
        // The half's two values are those of places 2 and 3 of a group.
        pairs.text[half][0] = static_cast<unsigned char>(alphabet[group_value(half, 2)]);
        pairs.text[half][1] = static_cast<unsigned char>(alphabet[group_value(half, 3)]);
    }
    return pairs;
}

constexpr EncodePairs encode_pairs = make_encode_pairs();

// Marks a group with a character outside the alphabet: above any 24-bit group.
constexpr std::uint32_t outside_group = 1u << 24;

// For each of the four places of a group: the character's value moved to
// its place in the group's bits, or outside_group. The four entries of a
// group or-ed together give the group, or a value of outside_group or more.
struct PlaceTables {
    std::uint32_t place[4][256];
};

constexpr PlaceTables make_place_tables() {
    PlaceTables tables{};
    for (int place = 0; place < 4; ++place) {
        for (unsigned code = 0; code < 256; ++code) {
            const unsigned value = reverse_table.value[code];
            tables.place[place][code] =
                value == not_in_alphabet ? outside_group : value << value_shift(place);
        }
    }
    return tables;
}

constexpr PlaceTables place_tables = make_place_tables();
static_assert(place_tables.place[0][unsigned{'/'}] == group_of_values(63, 0, 0, 0));
static_assert(place_tables.place[2][unsigned{'B'}] == group_of_values(0, 0, 1, 0));

std::uint32_t group_at(const unsigned char* in) {
    return place_tables.place[0][in[0]] | place_tables.place[1][in[1]] |
           place_tables.place[2][in[2]] | place_tables.place[3][in[3]];
}

void encode_line(const unsigned char* in, unsigned char* out) {
    encode_groups_portable(in, groups_per_line, out);
    out[line_length] = '\n';
}

void encode_lines_portable(const unsigned char* in, std::size_t lines, unsigned char* out) {
    for (std::size_t line = 0; line < lines; ++line) {
        encode_line(in + line * line_bytes, out + line * line_text_bytes);
    }
}

bool runs_everywhere() {
    return true;
}

}  // namespace

void encode_groups_portable(const unsigned char* in, std::size_t groups, unsigned char* out) {
    for (std::size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const std::uint32_t bits = group_of_bytes(in[0], in[1], in[2]);
        std::memcpy(out, encode_pairs.text[bits >> 12], 2);
        std::memcpy(out + 2, encode_pairs.text[bits & 0xFFFu], 2);
    }
}

DecodeRun decode_run_portable(const unsigned char* in, std::size_t length, std::size_t max_groups,
                              bool stop_at_26, unsigned char* out, std::size_t room) {
    const std::size_t limit = room / 3 < max_groups ? room / 3 : max_groups;
    DecodeRun run;
    // The next byte to look at; bytes before it and after run.consumed are skipped.
    std::size_t pos = 0;
    while (run.groups < limit) {
        if (length - pos >= 4) {
            const std::uint32_t bits = group_at(in + pos);
            if (bits < outside_group) {
                put_group_bytes(bits, out + 3 * run.groups);
                pos += 4;
                run.consumed = pos;
                ++run.groups;
                continue;
            }
            // A line end between groups, LF or CR LF, keeps to the fast way.
            const std::size_t line_end = in[pos] == '\n'                          ? 1
                                         : in[pos] == '\r' && in[pos + 1] == '\n' ? 2
                                                                                  : 0;
            if (line_end > 0) {
                pos += line_end;
                continue;
            }
        }
        // Characters outside the alphabet among the next four: gather the
        // group one character at a time.
        unsigned char codes[4];
        int found = 0;
        for (; found < 4 && pos < length; ++pos) {
            const unsigned char code = in[pos];
            if (in_alphabet(code)) {
                codes[found++] = code;
            } else if (code == 26 && stop_at_26) {
                break;
            }
        }
        if (found < 4) {
            break;
        }
        put_group_bytes(group_at(codes), out + 3 * run.groups);
        run.consumed = pos;
        ++run.groups;
    }
    return run;
}

const BulkKernel portable_kernel = {"portable", runs_everywhere, encode_lines_portable,
                                    encode_groups_portable, decode_run_portable};

}  // namespace quadrix
