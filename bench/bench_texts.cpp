#include "bench_texts.h"

#include <cstdint>

#include "engine/kernel_registry.h"

namespace quadrix {

std::vector<unsigned char> random_lines() {
    std::vector<unsigned char> bytes(bench_lines * line_bytes);
    std::uint32_t state = 2026;
    for (unsigned char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

std::vector<unsigned char> encoded_text(Text kind) {
    const std::vector<unsigned char> bytes = random_lines();
    std::vector<unsigned char> lines_text(bench_lines * line_text_bytes);
    portable_kernel.encode_lines(bytes.data(), bench_lines, lines_text.data());
    std::vector<unsigned char> text;
    std::uint32_t state = 1995;  // where the random blanks go
    for (std::size_t line = 0; line < bench_lines; ++line) {
        const unsigned char* characters = lines_text.data() + line * line_text_bytes;
        for (std::size_t column = 1; column <= line_length; ++column) {
            text.push_back(characters[column - 1]);
            if (kind == Text::blanks_inside && (column == 20 || column == 40)) {
                text.push_back(' ');
            }
            if (kind == Text::every_fourth && column % 4 == 0) {
                text.push_back(column % 8 == 4 ? ' ' : '\t');
            }
            if (kind == Text::random_blanks || kind == Text::random_5 || kind == Text::random_50) {
                state = state * 1664525u + 1013904223u;
                // One in four, one in twenty or one in two, from the top bits.
                const bool blank = kind == Text::random_blanks ? state >> 30 == 0
                                   : kind == Text::random_5    ? (state >> 16) % 20 == 0
                                                               : state >> 31 == 0;
                if (blank) {
                    text.push_back(' ');
                }
            }
        }
        if (kind == Text::crlf) {
            text.push_back('\r');
        }
        text.push_back('\n');
        if (kind == Text::blanks_inside && line % 4 == 3) {
            if (line % 8 == 7) {
                text.push_back('=');
            }
            text.push_back('\n');
        }
    }
    return text;
}

}  // namespace quadrix
