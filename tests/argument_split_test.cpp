// The 16-bit program's split of a Windows command line, case by case; a
// comment gives what the 32-bit program's C runtime makes of the lines it
// splits otherwise. Plain text work: it runs in the Linux tests as in the
// Windows ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/argument_split.h"

namespace quadrix::test {
namespace {

// The arguments of `line`, or {"(no room)"} when `room` pointers are too few.
std::vector<std::string> split(const std::string& line, std::size_t room = 64) {
    std::string copy = line;
    std::vector<char*> arguments(room, nullptr);
    const int count = split_by_quote_ends_word(copy.data(), arguments.data(), room);
    if (count < 0) {
        return {"(no room)"};
    }
    EXPECT_EQ(arguments[static_cast<std::size_t>(count)], nullptr) << line;
    return {arguments.begin(), arguments.begin() + count};
}

struct SplitCase {
    const char* label;
    std::string line;
    std::vector<std::string> arguments;
};

TEST(ArgumentSplit, QuotesEndWordsAndAnEmptyPairGivesNothing) {
    const std::vector<SplitCase> cases = {
        // The C runtime: "q", "".
        {"empty pair", "q \"\"", {"q"}},
        // The C runtime: "q", "-e", "", "in", "", "out".
        {"empty pairs among names", "q -e \"\" in \"\" out", {"q", "-e", "in", "out"}},
        // The C runtime: "q", "ab cd".
        {"quoted piece inside a word", "q a\"b c\"d", {"q", "a", "b c", "d"}},
        // The C runtime: "q", "ab".
        {"quote after a word", "q \"a\"b", {"q", "a", "b"}},
        // The C runtime: "q", "ab".
        {"empty pair inside a word", "q a\"\"b", {"q", "a", "b"}},
        // The C runtime: "q", "a\b c" (two backslashes are one, and the
        // quote opens a piece).
        {"two backslashes before a quote", "q a\\\\\"b c\"", {"q", "a\\\"b", "c"}},
        {"backslash before a quote", "q \\\"", {"q", "\""}},
        {"escaped quote inside quotes", "q \"x\\\"y z\"", {"q", "x\"y z"}},
        {"escaped quote inside a word", "q a\\\"b", {"q", "a\"b"}},
        {"backslashes elsewhere stay", "q C:\\dir\\ a\\\\b", {"q", "C:\\dir\\", "a\\\\b"}},
        {"quotes at both ends", "q \"a b\"", {"q", "a b"}},
        {"quote at the end", "q ab\"", {"q", "ab"}},
        {"quote left open", "q \"a b", {"q", "a b"}},
        {"lone quote", "q \"", {"q"}},
        {"tabs separate", "q a\tb\t\tc", {"q", "a", "b", "c"}},
        {"a tab in quotes stays", "q \"a\tb\"", {"q", "a\tb"}},
        {"trailing blanks", "q a  \t ", {"q", "a"}},
        {"blanks alone", "q  \t ", {"q"}},
        {"leading blanks", "q   a", {"q", "a"}},
        {"UTF-8 in quotes", "q \"d\u00E9j\u00E0 \u65E5\"", {"q", "d\u00E9j\u00E0 \u65E5"}},
        // The program's name: up to the first blank or tab outside quotes,
        // quotes dropped, backslashes as they are.
        {"quoted program path", "\"C:\\My Files\\q.exe\" -e", {"C:\\My Files\\q.exe", "-e"}},
        {"program path with a backslash before a quote", "\"C:\\x\\\" a", {"C:\\x\\", "a"}},
        {"program name ended by a tab", "q\t-d", {"q", "-d"}},
        {"nothing at all", "", {""}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(split(c.line), c.arguments) << c.label;
    }
}

TEST(ArgumentSplit, ArgumentsThatDoNotFitAreRefusedWhole) {
    EXPECT_EQ(split("q a b", 4), (std::vector<std::string>{"q", "a", "b"}));
    EXPECT_EQ(split("q a b", 3), std::vector<std::string>{"(no room)"});
    // Out of room at a blank, before the end of the line.
    EXPECT_EQ(split("q a b", 2), std::vector<std::string>{"(no room)"});
    EXPECT_EQ(split("q", 2), std::vector<std::string>{"q"});
    EXPECT_EQ(split("q", 1), std::vector<std::string>{"(no room)"});
}

}  // namespace
}  // namespace quadrix::test
