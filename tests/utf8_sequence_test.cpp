// The one UTF-8 sequence rule, which both the names shown on a terminal
// and the console text decoded for a Windows console read: a table of its
// boundaries, and every lead with every first continuation byte against the
// definition by value.
#include "platform/utf8_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quadrix::test {
namespace {

std::size_t length_of(const std::string& bytes, Surrogates surrogates) {
    return utf8_sequence_length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                surrogates);
}

TEST(Utf8Sequence, EveryBoundaryOfTheTable) {
    struct Case {
        const char* label;
        std::string bytes;
        std::size_t length;           // surrogates malformed
        std::size_t with_surrogates;  // surrogates one sequence
    };
    const std::vector<Case> cases = {
        {"NUL", std::string(1, '\0'), 1, 1},
        {"DEL", "\x7F", 1, 1},
        {"a lone continuation, lowest", "\x80", 0, 0},
        {"a lone continuation, highest", "\xBF", 0, 0},
        {"C0 lead, overlong NUL", "\xC0\x80", 0, 0},
        {"C1 lead, overlong CSI", "\xC1\x9B", 0, 0},
        {"C1 lead, overlong DEL", "\xC1\xBF", 0, 0},
        {"C2 80, U+0080 (C1 control)", "\xC2\x80", 2, 2},
        {"C2 9B, U+009B (CSI)", "\xC2\x9B", 2, 2},
        {"DF BF, U+07FF", "\xDF\xBF", 2, 2},
        {"C2 before a byte below the range", "\xC2\x7F", 0, 0},
        {"C2 before a byte above the range", "\xC2\xC0", 0, 0},
        {"E0 80, overlong", "\xE0\x80\x80", 0, 0},
        {"E0 9F, overlong", "\xE0\x9F\xBF", 0, 0},
        {"E0 9B 80, overlong U+06C0", "\xE0\x9B\x80", 0, 0},
        {"E0 A0, U+0800", "\xE0\xA0\x80", 3, 3},
        {"E1 80 80, U+1000", "\xE1\x80\x80", 3, 3},
        {"EC BF BF, U+CFFF", "\xEC\xBF\xBF", 3, 3},
        {"ED 80 80, U+D000", "\xED\x80\x80", 3, 3},
        {"ED 9F BF, U+D7FF", "\xED\x9F\xBF", 3, 3},
        {"ED A0 80, U+D800 (surrogate)", "\xED\xA0\x80", 0, 3},
        {"ED BF BF, U+DFFF (surrogate)", "\xED\xBF\xBF", 0, 3},
        {"ED C0, above any continuation", "\xED\xC0\x80", 0, 0},
        {"EE 80 80, U+E000", "\xEE\x80\x80", 3, 3},
        {"EF BF BF, U+FFFF", "\xEF\xBF\xBF", 3, 3},
        {"E1 with its last byte out of range", "\xE1\x80\xC0", 0, 0},
        {"F0 80, overlong", "\xF0\x80\x80\x80", 0, 0},
        {"F0 8F, overlong", "\xF0\x8F\xBF\xBF", 0, 0},
        {"F0 90, U+10000", "\xF0\x90\x80\x80", 4, 4},
        {"F1 80 80 80, U+40000", "\xF1\x80\x80\x80", 4, 4},
        {"F4 8F BF BF, U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 4},
        {"F4 90, above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"F4 BF, above U+10FFFF", "\xF4\xBF\xBF\xBF", 0, 0},
        {"F1 with its last byte out of range", "\xF1\x80\x80\x7F", 0, 0},
        {"F5 lead", "\xF5\x80\x80\x80", 0, 0},
        {"F7 lead", "\xF7\xBF\xBF\xBF", 0, 0},
        {"F8 lead", "\xF8\x88\x80\x80\x80", 0, 0},
        {"FE lead", "\xFE", 0, 0},
        {"FF lead", "\xFF", 0, 0},
        {"two bytes cut at the end", "\xC2", 0, 0},
        {"three bytes cut at the end", "\xE2\x82", 0, 0},
        {"four bytes cut at the end", "\xF0\x9F\x98", 0, 0},
        {"a surrogate cut at the end", "\xED\xA0", 0, 0},
        {"only the sequence counts", "\xE2\x82\xAC\xE2", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(length_of(c.bytes, Surrogates::malformed), c.length) << c.label;
        EXPECT_EQ(length_of(c.bytes, Surrogates::one_sequence), c.with_surrogates) << c.label;
    }
    EXPECT_EQ(utf8_sequence_length(nullptr, 0, Surrogates::malformed), 0u) << "nothing there";
}

// The definition by value, apart from the table: a lead 0xxxxxxx,
// 110xxxxx, 1110xxxx or 11110xxx and continuations 10xxxxxx, whose value
// needs that many bytes (no shorter form), is at most U+10FFFF and, unless
// surrogates are one sequence, is none.
std::size_t length_by_value(const unsigned char* bytes, std::size_t count, Surrogates surrogates) {
    const unsigned lead = bytes[0];
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0 || length > count) {
        return 0;
    }
    std::uint32_t value = lead & (0x7Fu >> (length == 1 ? 0 : length));
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (bytes[i] & 0x3Fu);
    }
    const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < shortest[length] || value > 0x10FFFF ||
        (surrogate && surrogates == Surrogates::malformed)) {
        return 0;
    }
    return length;
}

TEST(Utf8Sequence, EveryLeadWithEveryFirstContinuationAgreesWithTheValue) {
    for (const Surrogates surrogates : {Surrogates::malformed, Surrogates::one_sequence}) {
        for (unsigned lead = 0; lead < 256; ++lead) {
            for (unsigned next = 0; next < 256; ++next) {
                const unsigned char bytes[] = {static_cast<unsigned char>(lead),
                                               static_cast<unsigned char>(next), 0x80, 0x80};
                for (std::size_t count = 1; count <= sizeof bytes; ++count) {
                    ASSERT_EQ(utf8_sequence_length(bytes, count, surrogates),
                              length_by_value(bytes, count, surrogates))
                        << std::hex << lead << " " << next << " in " << count << " bytes, "
                        << (surrogates == Surrogates::malformed ? "surrogates malformed"
                                                                : "surrogates one sequence");
                }
            }
        }
    }
}

// The lead's bits are the top of the code point, as a decoder builds it.
TEST(Utf8Sequence, TheLeadGivesTheTopBitsOfTheCodePoint) {
    struct Case {
        unsigned char lead;
        unsigned bits;
    };
    for (const Case& c : {Case{0x41, 0x41}, Case{0xC3, 0x03}, Case{0xDF, 0x1F}, Case{0xE6, 0x06},
                          Case{0xEF, 0x0F}, Case{0xF0, 0x00}, Case{0xF4, 0x04}}) {
        EXPECT_EQ(read_utf8_lead(c.lead, Surrogates::malformed).bits, c.bits)
            << std::hex << +c.lead;
    }
}

}  // namespace
}  // namespace quadrix::test
