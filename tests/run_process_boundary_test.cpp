// Whole runs whose surroundings are hostile: standard descriptors left
// closed by the parent, a read-only input named as the output by an
// unprivileged user, arguments thousands of characters long, typed input
// whose line never ends, and an input that stalls while a terminal shows
// the count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/expected_console.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/refusal.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// A guard against a run that never ends, far above any run's own time.
constexpr auto patience = std::chrono::seconds(60);

// Reads the child's output until it ends; false when `patience` ran out
// first, and then the child is killed.
bool read_output_to_end(Child& child) {
    // The limit covers the whole reading, not each wait, so a child that keeps printing cannot
    // extend it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{child.output, POLLIN, 100};
        // A timeout and a failed poll both lead back to the deadline test, so a silent child is
        // noticed at most about 100 ms late.
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(child.output, chunk, sizeof chunk);
        // When the child's end closes, poll reports the descriptor as ready and read returns 0. A
        // read error also counts as the end.
        if (got <= 0) {
            return true;
        }
        child.seen.append(chunk, static_cast<std::size_t>(got));
    }
    ::kill(child.pid, SIGKILL);
    return false;
}

std::size_t files_in(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

struct ClosedCase {
    std::vector<int> closed;
    const char* mode;
};

TEST(ProcessBoundary, ClosedStandardDescriptorsNeverBecomeFiles) {
    // A newly opened file gets the lowest free descriptor. With 0 and 1 closed, a plain open of
    // the input would get 0 and the output 1, and console text would then land in the output file.
    // Comparing the whole file below would show such text.
    const std::vector<ClosedCase> cases = {
        {{0}, "-e"}, {{1}, "-e"}, {{2}, "-e"}, {{0, 1}, "-e"},
        {{0}, "-d"}, {{1}, "-d"}, {{2}, "-d"}, {{0, 1}, "-d"},
    };
    const std::string data = random_bytes(10000, 3);
    for (const ClosedCase& c : cases) {
        ScratchDir dir;
        const bool encoding = std::string(c.mode) == "-e";
        write_file(dir.file("in"), encoding ? data : reference_encode(data));
        ChildOptions options;
        options.closed_descriptors = c.closed;
        Child child = start_program(quadrix_program, {c.mode, "in", "out"}, dir.path(), options);
        const RunResult result = finish_program(child);
        // The one case with two descriptors closes 0 and 1, so the fixed suffix is right for it.
        const std::string label = std::string(c.mode) + " closing " + std::to_string(c.closed[0]) +
                                  (c.closed.size() > 1 ? " and 1" : "");
        EXPECT_EQ(result.status, 0) << label;
        EXPECT_EQ(read_file(dir.file("out")), encoding ? reference_encode(data) : data) << label;
    }
}

TEST(ProcessBoundary, ReadOnlyInputNamedAsOutputIsRefusedAsTheInput) {
    if (!can_run_unprivileged(quadrix_program)) {
        GTEST_SKIP() << "user 65534 cannot run " << quadrix_program << " on this host";
    }
    ScratchDir dir;
    // The run belongs to another user, who must be able to enter the folder to reach the input.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string precious = reference_encode(random_bytes(3000, 4));
    write_file(dir.file("in"), precious);
    // That user can read the input but not open it for writing. The refusal must still say that
    // the output is the input, so a plain failure to open is not enough.
    ASSERT_EQ(::chmod(dir.file("in").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("in", dir.file("soft").c_str()), 0);
    ChildOptions options;
    options.unprivileged = true;
    for (const std::string output : {"in", "soft"}) {
        for (const char* mode : {"-e", "-d"}) {
            Child child = start_program(quadrix_program, {mode, "in", output}, dir.path(), options);
            ASSERT_TRUE(refused(finish_program(child),
                                output_refusal(output, " ERROR, CANNOT OVERWRITE INPUT FILE "),
                                dir.file("in"), precious))
                << output << " " << mode;
        }
    }
}

TEST(ProcessBoundary, MessagesNameArgumentsOfAnyLengthWhole) {
    ScratchDir dir;
    // The arguments are an option with extra letters, a bare name far over the 127 characters
    // allowed for file names, and a word after a slash. Each must come back uncut in the options
    // error.
    for (const std::string& argument :
         {"-e" + std::string(3000, 'x'), std::string(5000, 'n'), "/" + std::string(2000, 'q')}) {
        const RunResult result = run_program(quadrix_program, {argument}, "", dir.path());
        EXPECT_EQ(result.status, 98);
        EXPECT_EQ(result.output, banner() + "\n\n Error in options/arguements, cannot process " +
                                     argument + ".\n" + help_pages());
    }
}

TEST(ProcessBoundary, TypedNameWithNoLineEndEndsTheRunOnceItCannotFit) {
    struct Case {
        std::vector<std::string> arguments;
        std::string asked;
    };
    // -e settles the mode, so the only prompt left is the one whose answer never ends.
    const std::vector<Case> cases = {
        {{"-q", "-e"}, "\n\nEnter the input file name: "},
        {{"-q", "-e", "in"}, "\n\nEnter the output file name: "},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file(dir.file("in"), "data");
        int ends[2];
        // The typist stops only when the last read end is closed. The typist and the test
        // therefore both close their copies, which leaves the program as the sole reader. Without
        // that, the typist would block on a full pipe and the waitpid below would never return.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // Types 'y' for ever, never a line end, until the program is gone.
        const pid_t typist = ::fork();
        if (typist == 0) {
            ::close(ends[0]);
            ::signal(SIGPIPE, SIG_IGN);
            const std::string keys(4096, 'y');
            // With SIGPIPE ignored, a write to a pipe without readers returns -1, which ends the
            // loop.
            while (::write(ends[1], keys.data(), keys.size()) > 0) {
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        ChildOptions options;
        options.standard_input = ends[0];
        Child child = start_program(quadrix_program, c.arguments, dir.path(), options);
        ::close(ends[0]);
        ASSERT_TRUE(read_output_to_end(child)) << "the run waited for a line end";
        const RunResult result = finish_program(child);
        ::waitpid(typist, nullptr, 0);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(
            result.output,
            banner() + c.asked + " ERROR, CANNOT USE A FILE NAME OF MORE THAN 127 CHARACTERS\n");
        EXPECT_EQ(files_in(dir.path()), 1u) << "nothing was created";
    }
}

// A pseudo-terminal for the child's standard output.
struct Terminal {
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave can be opened only after the grant and the unlock. If a step fails, slave
        // stays -1 and the test skips itself.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~Terminal() {
        ::close(slave);
        ::close(master);
    }
    // Reads the screen's bytes until `wanted` shows or `patience` runs out.
    bool read_until(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Text from earlier calls stays in seen and is searched first, so a match already read
        // returns without waiting.
        while (seen.find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(master, chunk, sizeof chunk);
            // On Linux a read from the master fails once every slave descriptor is closed and the
            // output is drained, so an error means the screen has ended.
            if (got <= 0) {
                return seen.find(wanted) != std::string::npos;
            }
            seen.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }
    int master = -1;
    int slave = -1;
    std::string seen;
};

TEST(ProcessBoundary, StalledInputLeavesTheLastCountOnTheScreen) {
    Terminal terminal;
    if (terminal.slave < 0) {
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    }
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Held open for writing by the test, so the input stalls rather than ends.
    const int feed = ::open(dir.file("fifo").c_str(), O_RDWR | O_CLOEXEC);
    // Opening for reading and writing does not wait on Linux. A write-only open would block here,
    // since the reader is started further down.
    ASSERT_GE(feed, 0);
    ChildOptions options;
    options.standard_output = terminal.slave;
    Child child = start_program(quadrix_program, {"-e", "fifo", "out"}, dir.path(), options);
    // Progress comes every 1026 bytes, so 2200 bytes pass the steps at 1026 and 2052 and stop
    // short of 3078.
    const std::string data = random_bytes(2200, 5);
    ASSERT_EQ(::write(feed, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // The count ends in a return, not a line feed, so line buffering alone would not send it to
    // the terminal. It has to be out before the program blocks on the input. A failure here does
    // not end the test, so the input is still closed and the child can finish.
    EXPECT_TRUE(terminal.read_until(progress(2052)))
        << "while the input stalls the screen shows: " << terminal.seen;
    ::close(feed);
    ::close(terminal.slave);
    // The destructor closes slave again, and by then the old number could belong to another file.
    terminal.slave = -1;
    // The terminal shows the final line end as CR LF.
    const std::string final_line = count_line(2200, '\n');
    EXPECT_TRUE(terminal.read_until(final_line.substr(0, final_line.size() - 1)));
    const RunResult result = finish_program(child);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("out")), reference_encode(data));
}

}  // namespace
}  // namespace quadrix::test
