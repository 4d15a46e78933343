// The text format as the group codec writes and reads it, one group at a
// time, and over whole inputs with the per-value path and each kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/code_tables.h"
#include "engine/format.h"
#include "engine/group_codec.h"
#include "support/conversion.h"
#include "support/engine_fixture.h"
#include "support/reference_codec.h"

namespace quadrix::test {
namespace {

TEST(CodeTables, DecodeTableIsTheReverseOfTheAlphabet) {
    build_decode_table();
    int members = 0;
    for (int c = 0; c < 256; ++c) {
        if (decode_table[c] != not_in_alphabet) {
            ASSERT_EQ(alphabet[decode_table[c]], c);
            ++members;
        }
    }
    EXPECT_EQ(members, 64);
    EXPECT_EQ(decode_table[static_cast<unsigned char>('=')], not_in_alphabet);
    EXPECT_EQ(decode_table[static_cast<unsigned char>('\n')], not_in_alphabet);
}

TEST(GroupLayout, BytesAndValuesAreTwoViewsOfTheSameBits) {
    const std::string bytes = random_bytes(3 * 1000, 17);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        const std::uint32_t group = group_of_bytes(b(0), b(1), b(2));
        ASSERT_LT(group, 1u << 24);
        for (int place = 0; place < 3; ++place) {
            ASSERT_EQ(group_byte(group, place), b(static_cast<std::size_t>(place)));
        }
        ASSERT_EQ(group_of_values(group_value(group, 0), group_value(group, 1),
                                  group_value(group, 2), group_value(group, 3)),
                  group);
        // The first value is the top six bits of the first byte, and so on.
        ASSERT_EQ(group_value(group, 0), b(0) >> 2u);
        ASSERT_EQ(group_value(group, 3), b(2) & 0x3Fu);
    }
}

struct FormatCase {
    const char* name;
    std::string bytes;
    std::string text;
};

void PrintTo(const FormatCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

// Each case once per kernel, the per-value path included; skipped for a
// kernel this CPU does not run.
template <typename Case>
class WithEachKernel : public EachKernel<std::tuple<Case, const BulkKernel*>> {
  protected:
    const Case& test_case() const { return std::get<0>(this->GetParam()); }
    const BulkKernel* kernel() const { return std::get<1>(this->GetParam()); }
};

template <typename Case>
std::string case_and_kernel(
    const ::testing::TestParamInfo<std::tuple<Case, const BulkKernel*>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           std::string(kernel_name(std::get<1>(info.param)));
}

class EncodedFormat : public WithEachKernel<FormatCase> {};

TEST_P(EncodedFormat, EncodesAndDecodesBack) {
    RunState encoder;
    EXPECT_EQ(convert_in_process(encoder, kernel(), 'e', test_case().bytes), test_case().text);
    EXPECT_EQ(encoder.exit_status, 0);
    RunState decoder;
    EXPECT_EQ(convert_in_process(decoder, kernel(), 'd', test_case().text), test_case().bytes);
}

const std::string line_of_60 = std::string(60, 'A') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodedFormat,
    ::testing::Combine(
        ::testing::Values(FormatCase{"empty", "", ""}, FormatCase{"abc", "abc", "YWJj"},
                          FormatCase{"ab", "ab", "YWI"}, FormatCase{"a", "a", "YQ"},
                          FormatCase{"ones", "\xFF\xFF\xFF", "////"},
                          FormatCase{"zeros", std::string(3, '\0'), "AAAA"},
                          FormatCase{"controls", "\r\n\x1A", "DQoa"},
                          FormatCase{"line_45", std::string(45, '\0'), line_of_60},
                          FormatCase{"line_46", std::string(46, '\0'), line_of_60 + "AA"},
                          FormatCase{"line_90", std::string(90, '\0'), line_of_60 + line_of_60}),
        ::testing::ValuesIn(kernels_listed())),
    case_and_kernel<FormatCase>);

class EveryLength : public EachKernel<const BulkKernel*> {};

INSTANTIATE_TEST_SUITE_P(Kernels, EveryLength, ::testing::ValuesIn(kernels_listed()),
                         kernel_test_name);

TEST_P(EveryLength, MatchesTheReferenceAndRoundTrips) {
    const std::string data = random_bytes(400, 7);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        const std::string bytes = data.substr(0, length);
        RunState encoder;
        const std::string text = convert_in_process(encoder, GetParam(), 'e', bytes);
        ASSERT_EQ(text, reference_encode(bytes)) << length;
        ASSERT_EQ(encoder.line_column,
                  static_cast<std::int16_t>((text.size() - text.size() / 61) % 60))
            << length;
        RunState decoder;
        ASSERT_EQ(convert_in_process(decoder, GetParam(), 'd', text), bytes) << length;
    }
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string bytes;
};

void PrintTo(const DecodeCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class ForgivingDecode : public WithEachKernel<DecodeCase> {};

TEST_P(ForgivingDecode, SkipsWhatIsOutsideTheAlphabet) {
    RunState state;
    EXPECT_EQ(convert_in_process(state, kernel(), 'd', test_case().text), test_case().bytes);
    EXPECT_EQ(state.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForgivingDecode,
    ::testing::Combine(::testing::Values(DecodeCase{"lone_char", "Y", ""},
                                         DecodeCase{"leftover_bits", "YR", "a"},
                                         DecodeCase{"padding", "YQ==", "a"},
                                         DecodeCase{"padding_mid", "YQ==YQ==", "\x61\x06\x10"},
                                         DecodeCase{"group_over_line", "YWJ\nj", "abc"},
                                         DecodeCase{"crlf", "YWJj\r\nYWJj\r\n", "abcabc"},
                                         DecodeCase{"noise", " Y\tW=J\xC3\xA9j\r", "abc"},
                                         DecodeCase{"only_noise", "==== \n\r\n  ==", ""},
                                         DecodeCase{"newline_byte", "Cg", "\n"},
                                         DecodeCase{"cr_byte", "DQ", "\r"}),
                       ::testing::ValuesIn(kernels_listed())),
    case_and_kernel<DecodeCase>);

// Group by group, with the budgets and end-of-input zeros the driver
// leaves, to pin the values written for short groups.
TEST(GroupCodec, WritesAsManyValuesAsTheBudgetHolds) {
    build_decode_table();
    struct Group {
        std::int16_t slots[4];
        std::int16_t bits;
    };
    const Group encode_groups[] = {{{'a', 'b', 'c', 0}, 24},
                                   {{'a', 'b', 0, 0}, 16},
                                   {{'a', 0, 'c', 0}, 8},
                                   {{0, 'b', 'c', 0}, 0}};
    const Group decode_groups[] = {{{'Y', 'W', 'J', 'j'}, 24},
                                   {{'Y', 'W', 'I', 0}, 18},
                                   {{'Y', 'Q', 0, 'j'}, 12},
                                   {{'Y', 0, 'J', 'j'}, 6},
                                   {{0, 'W', 'J', 'j'}, 0}};
    ScratchDir dir;
    for (const char mode : {'e', 'd'}) {
        RunState state;
        ASSERT_EQ(open_stream(state.output_stream, dir.file("out").c_str(), "wb",
                              TextRule::drop_cr_before_lf),
                  OpenOutcome::opened);
        for (const Group& group :
             mode == 'e' ? std::vector<Group>(std::begin(encode_groups), std::end(encode_groups))
                         : std::vector<Group>(std::begin(decode_groups), std::end(decode_groups))) {
            std::copy(std::begin(group.slots), std::end(group.slots), state.group);
            state.group_bits = group.bits;
            EXPECT_EQ(mode == 'e' ? encode_group(state) : decode_group(state), 0);
        }
        ASSERT_EQ(close_stream(state.output_stream), 0);
        EXPECT_EQ(read_file(dir.file("out")), mode == 'e' ? "YWJjYWIYQ" : "abcaba");
        EXPECT_EQ(state.line_column, mode == 'e' ? 9 : 0) << "only the encoder counts columns";
    }
}

}  // namespace
}  // namespace quadrix::test
