// The text format written out plainly, apart from the engine's tables and
// kernels: what every conversion test and fuzz target compares with.
#pragma once

#include <cstdint>
#include <string>

namespace quadrix::test {

// The alphabet position of `c`, or -1 outside the alphabet.
int alphabet_value(unsigned char c);

// 60-character lines each ending in a line feed, a short last line without
// one, no "=" fill.
std::string reference_encode(const std::string& bytes);

// Every character outside the alphabet is skipped and the rest is taken
// four at a time; with `end_at_26` the text ends at its first byte 26.
std::string reference_decode(const std::string& text, bool end_at_26 = false);

// The alphabet characters that reference_decode takes.
std::uint64_t reference_value_count(const std::string& text, bool end_at_26 = false);

}  // namespace quadrix::test
