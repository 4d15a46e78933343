// The portable kernel.
#include <cstring>

#include "engine/bulk_kernel.h"
#include "engine/bulk_tables.h"
#include "engine/kernel_scalar.h"

namespace quadrix {
namespace {

void put_group_bytes(std::uint32_t bits, unsigned char* out) {
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
}

std::uint32_t group_bits_at(const unsigned char* in) {
    return group_tables.place[0][in[0]] | group_tables.place[1][in[1]] |
           group_tables.place[2][in[2]] | group_tables.place[3][in[3]];
}

void encode_line(const unsigned char* in, unsigned char* out) {
    encode_groups(in, line_bytes / 3, out);
    out[line_text_bytes - 1] = '\n';
}

void encode_lines_scalar(const unsigned char* in, std::size_t lines, unsigned char* out) {
    for (std::size_t line = 0; line < lines; ++line) {
        encode_line(in + line * line_bytes, out + line * line_text_bytes);
    }
}

}  // namespace

void encode_groups(const unsigned char* in, std::size_t groups, unsigned char* out) {
    for (std::size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const unsigned bits = (unsigned{in[0]} << 16) | (unsigned{in[1]} << 8) | in[2];
        std::memcpy(out, encode_pairs.text[bits >> 12], 2);
        std::memcpy(out + 2, encode_pairs.text[bits & 0xFFFu], 2);
    }
}

DecodeRun decode_run_scalar(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room) {
    const std::size_t limit = room / 3 < max_groups ? room / 3 : max_groups;
    DecodeRun run;
    // The next byte to look at; bytes before it and after run.consumed are skipped.
    std::size_t pos = 0;
    while (run.groups < limit) {
        if (length - pos >= 4) {
            const std::uint32_t bits = group_bits_at(in + pos);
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
        put_group_bytes(group_bits_at(codes), out + 3 * run.groups);
        run.consumed = pos;
        ++run.groups;
    }
    return run;
}

const BulkKernel scalar_kernel = {"scalar", encode_lines_scalar, encode_groups, decode_run_scalar};

}  // namespace quadrix
