// The console's line reads from a standard input that holds the answers:
// the line end taken off (a carriage return only right before a line feed),
// a line cut by the end of the input, and the end itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Standard input reads `typed` while the object lives.
class TypedInput {
  public:
    explicit TypedInput(const std::string& typed) {
        write_file(dir_.file("typed"), typed);
        saved_ = ::dup(STDIN_FILENO);
        const int file = ::open(dir_.file("typed").c_str(), O_RDONLY);
        ::dup2(file, STDIN_FILENO);
        ::close(file);
    }
    ~TypedInput() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    TypedInput(const TypedInput&) = delete;
    TypedInput& operator=(const TypedInput&) = delete;

  private:
    ScratchDir dir_;
    int saved_ = -1;
};

// The lines read until the end of the input, each with its ending.
std::vector<std::string> lines_read() {
    std::vector<std::string> lines;
    char line[16];
    for (;;) {
        const LineRead read = console_read_line(line, sizeof line);
        if (read == LineRead::end_of_input) {
            return lines;
        }
        lines.push_back(std::string(line) + (read == LineRead::too_long ? " (cut)" : ""));
    }
}

// One case a process: the console reads its standard input once, ahead.
TEST(ConsoleRead, ACarriageReturnBeforeTheEndOfTheInputStays) {
    const TypedInput typed("in\r\nout\r");
    EXPECT_EQ(lines_read(), (std::vector<std::string>{"in", "out\r"}));
}

TEST(ConsoleRead, ACarriageReturnInsideALineStays) {
    const TypedInput typed("a\rb\n\r\r\n");
    EXPECT_EQ(lines_read(), (std::vector<std::string>{"a\rb", "\r"}));
}

}  // namespace
}  // namespace quadrix::test
