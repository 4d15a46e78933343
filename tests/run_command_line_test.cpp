// The help and licence screens and the command-line errors, with their
// pauses and statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "front/pages.h"
#include "support/expected_console.h"
#include "support/programs.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

const std::string pause_prompt = "\nPress ENTER key to continue\n";

bool folder_is_empty(const std::string& path) {
    return std::filesystem::directory_iterator(path) == std::filesystem::directory_iterator();
}

struct ScreenCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;  // printed before the help pages
    int status;
};

void PrintTo(const ScreenCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class Screens : public ::testing::TestWithParam<ScreenCase> {};

// Whether `program` gets each of `arguments` as given. quadrix16.exe
// splits its own command line, in which an empty pair of quotes is no
// argument at all (WindowsRuns.EachProgramSplitsItsCommandLineByItsOwnRules).
bool takes_as_given(const std::string& program, const std::vector<std::string>& arguments) {
#if defined(_WIN32)
    for (const std::string& argument : arguments) {
        if (argument.empty() && program == quadrix16_program) {
            return false;
        }
    }
#else
    static_cast<void>(program);
    static_cast<void>(arguments);
#endif
    return true;
}

TEST_P(Screens, ShowTheHelpPagesAfterTheirMessage) {
    for (const std::string& program : both_programs) {
        if (!takes_as_given(program, GetParam().arguments)) {
            continue;
        }
        ScratchDir dir;
        const RunResult result = run_program(program, GetParam().arguments, "\n", dir.path());
        EXPECT_EQ(result.status, GetParam().status) << program_label(program);
        EXPECT_EQ(result.output, banner() + GetParam().message + help_pages())
            << program_label(program);
        EXPECT_TRUE(folder_is_empty(dir.path()));
    }
}

const std::string cannot = "\n\n Error in options/arguements, cannot process ";

INSTANTIATE_TEST_SUITE_P(
    Cases, Screens,
    ::testing::Values(
        ScreenCase{"help", {"-h"}, "", 99}, ScreenCase{"question", {"?"}, "", 99},
        ScreenCase{"quiet_then_help", {"-q", "/H"}, "", 99},
        ScreenCase{"help_before_names", {"?", "a", "b", "c"}, "", 99},
        ScreenCase{"bare_dash", {"-"}, cannot + "-.\n", 98},
        ScreenCase{"bare_slash", {"/"}, cannot + "/.\n", 98},
        ScreenCase{"unknown_letter", {"-e", "-ex"}, cannot + "-ex.\n", 98},
        ScreenCase{"prefix_inside", {"-e-d"}, cannot + "-e-d.\n", 98},
        ScreenCase{"empty_argument", {""}, cannot + ".\n", 98},
        ScreenCase{"overlong_argument",
                   {std::string(128, 'a')},
                   cannot + std::string(128, 'a') + ".\n",
                   98},
        ScreenCase{"third_name",
                   {"a", "b", "c", "?"},
                   "\n\n Error in options/arguements, more than 2 file names\n given.  Cannot "
                   "process c.\n",
                   98},
        ScreenCase{
            "extension_and_name",
            {"a", "-tb64", "b"},
            "\n\n Error in options/arguements, -t option \n and output file name are mutually "
            "exclusive.\n",
            98}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Screens, LicencePagesPauseAfterEachPage) {
    ScratchDir dir;
    // "ab" and ENTER: the first pause takes the "a", the "b" and the line end
    // satisfy the other two.
    for (const std::string& typed : {std::string("ab\n"), std::string("")}) {
        const RunResult result = run_program(quadrix_program, {"-q", "-l"}, typed, dir.path());
        EXPECT_EQ(result.status, 97);
        EXPECT_EQ(result.output, banner() + license_pages[0] + pause_prompt + license_pages[1] +
                                     pause_prompt + license_pages[2] + pause_prompt);
    }
    EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(Screens, HelpAtEndOfInputDoesNotWait) {
    ScratchDir dir;
    const RunResult result = run_program(quadrix16_program, {"/?"}, "", dir.path());
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.output, banner() + help_pages());
}

}  // namespace
}  // namespace quadrix::test
