// Output names made from the input name and the extension.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "front/prompts.h"

namespace quadrix::test {
namespace {

struct NameCase {
    std::string input;
    std::string extension;
    std::string output;
};

void PrintTo(const NameCase& test_case, std::ostream* out) {
    *out << test_case.input.substr(0, 20) << "+" << test_case.extension;
}

class MadeOutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MadeOutputName, KeepsTheNameUpToItsFirstDot) {
    RunState state;
    std::strcpy(state.input_name, GetParam().input.c_str());
    std::strcpy(state.out_extension, GetParam().extension.c_str());
    ASSERT_TRUE(make_output_name(state));
    EXPECT_EQ(std::string(state.output_name), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MadeOutputName,
    ::testing::Values(NameCase{"data.txt", "b64", "data.b64"},
                      NameCase{"archive.tar.gz", "b64", "archive.b64"},
                      NameCase{"readme", "b64", "readmeb64"}, NameCase{"name.", "b64", "name.b64"},
                      NameCase{"my.dir\\file.txt", "b64", "my.b64"},
                      NameCase{"my.dir/file", "x", "my.x"}, NameCase{"", "b64", "b64"},
                      NameCase{std::string(124, 'n'), "b64", std::string(124, 'n') + "b64"}));

TEST(MadeOutputName, NeverLongerThanANameMayBe) {
    RunState state;
    std::strcpy(state.input_name, std::string(125, 'n').c_str());
    std::strcpy(state.out_extension, "b64");
    std::strcpy(state.output_name, "untouched");
    EXPECT_FALSE(make_output_name(state));
    EXPECT_EQ(std::string(state.output_name), "untouched");
}

}  // namespace
}  // namespace quadrix::test
