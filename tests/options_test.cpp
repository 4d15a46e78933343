// The command-line walk: what each word sets, and which words end the run
// with which status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "front/options.h"
#include "support/argument_vector.h"

namespace quadrix::test {
namespace {

int parse(RunState& state, std::vector<std::string> words) {
    words.insert(words.begin(), "quadrix");
    std::vector<char*> argv = argument_vector(words);
    return parse_arguments(state, static_cast<int>(words.size()), argv.data());
}

void print_words(const std::vector<std::string>& words, std::ostream* out) {
    for (const std::string& word : words) {
        *out << "["
             << (word.size() > 20 ? word.substr(0, 8) + "...(" + std::to_string(word.size()) + ")"
                                  : word)
             << "]";
    }
}

struct Settings {
    std::vector<std::string> words;
    int names;
    char mode;
    int quiet;
    std::string extension;
    std::string input;
    std::string output;
};

void PrintTo(const Settings& settings, std::ostream* out) {
    print_words(settings.words, out);
}

class OptionSettings : public ::testing::TestWithParam<Settings> {};

TEST_P(OptionSettings, AreStoredFromLeftToRight) {
    const Settings& expected = GetParam();
    RunState state;
    EXPECT_EQ(parse(state, expected.words), expected.names);
    EXPECT_EQ(state.mode, expected.mode);
    EXPECT_EQ(state.quiet, expected.quiet);
    EXPECT_EQ(std::string(state.out_extension), expected.extension);
    EXPECT_EQ(std::string(state.input_name), expected.input);
    EXPECT_EQ(std::string(state.output_name), expected.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionSettings,
    ::testing::Values(
        Settings{{}, 0, ' ', 0, "", "", ""}, Settings{{"-e"}, 0, 'e', 0, "", "", ""},
        Settings{{"-E"}, 0, 'e', 0, "", "", ""}, Settings{{"/e"}, 0, 'e', 0, "", "", ""},
        Settings{{"/D"}, 0, 'd', 0, "", "", ""}, Settings{{"-ed"}, 0, 'd', 0, "", "", ""},
        Settings{{"-e", "-d"}, 0, 'd', 0, "", "", ""}, Settings{{"-eq"}, 0, 'e', 1, "", "", ""},
        Settings{{"-QE"}, 0, 'e', 1, "", "", ""}, Settings{{"-tb64"}, 0, ' ', 0, "b64", "", ""},
        Settings{{"-tb64e"}, 0, 'e', 0, "b64", "", ""},
        Settings{{"-tabcd"}, 0, 'd', 0, "abc", "", ""},
        Settings{{"-tabq"}, 0, ' ', 0, "abq", "", ""}, Settings{{"-tb"}, 0, ' ', 0, "b", "", ""},
        Settings{{"-tb64", "-t"}, 0, ' ', 0, "b64", "", ""},
        Settings{{"-txyz", "-Tb"}, 0, ' ', 0, "b", "", ""}, Settings{{"a"}, 1, ' ', 0, "", "a", ""},
        Settings{{"a", "b"}, 2, ' ', 0, "", "a", "b"},
        Settings{{"a", "b", "-tb64"}, 2, ' ', 0, "b64", "a", "b"},
        Settings{{"-t", "a", "b"}, 2, ' ', 0, "", "a", "b"},
        Settings{{std::string(127, 'n')}, 1, ' ', 0, "", std::string(127, 'n'), ""}));

struct Ending {
    std::vector<std::string> words;
    int status;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    print_words(ending.words, out);
}

class OptionEndings : public ::testing::TestWithParam<Ending> {};

// The pages wait for ENTER when standard input is a terminal, as it is when
// the tests are run from one; the death test's child reads an empty input.
int parse_without_console_input(RunState& state, const std::vector<std::string>& words) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) {
        ::_exit(127);
    }
    return parse(state, words);
}

TEST_P(OptionEndings, EndTheRunWithTheirStatus) {
    RunState state;
    EXPECT_EXIT(parse_without_console_input(state, GetParam().words),
                ::testing::ExitedWithCode(GetParam().status), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionEndings,
    ::testing::Values(Ending{{"?"}, 99}, Ending{{"?abc"}, 99}, Ending{{"-?"}, 99},
                      Ending{{"/?"}, 99}, Ending{{"-h"}, 99}, Ending{{"/H"}, 99},
                      Ending{{"-e?"}, 99}, Ending{{"? ", "a", "b", "c"}, 99}, Ending{{"-l"}, 97},
                      Ending{{"/L"}, 97}, Ending{{"-"}, 98}, Ending{{"/"}, 98}, Ending{{"-ex"}, 98},
                      Ending{{"-e-d"}, 98}, Ending{{"--e"}, 98}, Ending{{""}, 98},
                      Ending{{"a", "b", "c"}, 98}, Ending{{"a", "b", "c", "?"}, 98},
                      Ending{{"-tb64", "a", "b"}, 98}, Ending{{"a", "-tb64", "b"}, 98},
                      Ending{{std::string(128, 'n')}, 98},
                      Ending{{"-" + std::string(127, 'e')}, 98}));

}  // namespace
}  // namespace quadrix::test
