// The data both kernel measurements run on: random bytes in full lines,
// and their encoding as seven texts: LF lines, CR LF lines, lines with a
// blank after columns 20 and 40 and an empty line after every fourth ("="
// after every eighth), lines with a tab or blank after every fourth
// character, and lines with a blank after a character in four, at random
// (noise with no pattern, whose masks of blanks seldom repeat; a fifth of
// the text is blanks), and the same with a blank after 5 % and after 50 %
// of the characters.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/format.h"

namespace quadrix {

inline constexpr std::size_t bench_lines = 16 * 1024;  // 720 KiB of bytes, 976 KiB of text

// The decoded texts, all of the same bytes.
enum class Text { lf, crlf, blanks_inside, every_fourth, random_blanks, random_5, random_50 };

struct TextKind {
    Text text;
    const char* name;
};

inline constexpr TextKind texts[] = {{Text::lf, "lf"},
                                     {Text::crlf, "crlf"},
                                     {Text::blanks_inside, "blanks_inside"},
                                     {Text::every_fourth, "every_fourth"},
                                     {Text::random_blanks, "random_blanks"},
                                     {Text::random_5, "random_5"},
                                     {Text::random_50, "random_50"}};

// bench_lines full lines of bytes, the same on every run.
std::vector<unsigned char> random_lines();

// The encoding of random_lines() as the text `kind`.
std::vector<unsigned char> encoded_text(Text kind);

}  // namespace quadrix
