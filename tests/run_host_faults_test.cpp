// Whole runs against the host's own faults: a device that is full from the
// start, a disk that fills after many buffers (a file size limit), outputs
// that cannot be created, an input over 4 GiB, and runs that are
// interrupted by SIGINT or lose their console (SIGPIPE). Each leaves the
// input as it was and nothing worse than a partial output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/expected_console.h"
#include "support/host.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/refusal.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

constexpr std::size_t buffer_bytes = 256 * 1024;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What a run shows last when its write fails at byte `failed` of the
// output (counted from 0): the count of the values it took from the input
// through the pass that put that byte, whatever reached the file, and the
// close's message when that pass put more after it: a stream writes
// nothing after a failure, so those bytes stay in its buffer.
std::string end_after_failed_write(const std::string& mode, std::uint64_t failed) {
    std::uint64_t count = 0;
    bool rest_buffered = false;
    if (mode == "-d") {
        // A pass takes four characters and puts three bytes.
        count = 4 * (failed / 3 + 1);
        rest_buffered = failed % 3 != 2;
    } else {
        // A pass takes three bytes and puts four characters; a line is 60
        // of them and the host's line end.
        const std::uint64_t line = 60 + host_text("\n").size();
        const std::uint64_t column = failed % line;
        EXPECT_LT(column, 59u) << "the byte falls where the line end may come";
        const std::uint64_t character = failed / line * 60 + column;
        count = 3 * (character / 4 + 1);
        rest_buffered = character % 4 != 3;
    }
    return " ERROR, CANNOT WRITE TO FILE out\n" +
           std::string(rest_buffered ? " ERROR, CANNOT close out\n" : "") + count_line(count, '\n');
}

// Runs one program on files in a scratch folder.
class HostFaultsFixture {
  protected:
    RunResult run(const std::vector<std::string>& arguments) {
        return run_program(program, arguments, "", dir.path());
    }
    // An input for `mode` and the whole output a run makes of it.
    void make_input(const std::string& mode, std::size_t bytes, unsigned seed) {
        const std::string data = random_bytes(bytes, seed);
        input = mode == "-e" ? data : reference_encode(data);
        expected = mode == "-e" ? host_text(reference_encode(data)) : data;
        write_file(dir.file("in"), input);
    }
    TestProgram program = quadrix_program;
    ScratchDir dir;
    std::string input;
    std::string expected;
};

// The program as installed.
class HostFaults : public ::testing::Test, protected HostFaultsFixture {};

// The tests' build set to each kernel this CPU runs, the per-value path
// included.
using HostFaultsWithEachKernel = WithEachKernel<HostFaultsFixture>;

INSTANTIATE_TEST_SUITE_P(Kernels, HostFaultsWithEachKernel, ::testing::ValuesIn(kernels_run_here()),
                         kernel_test_name);

struct CloseCase {
    const char* mode;
    std::string input;
    std::uint64_t count;
};

TEST_P(HostFaultsWithEachKernel, FullDeviceFailsAtTheCloseWhenEverythingFitsTheBuffer) {
    const std::string full = make_fault_names(dir).full;
    const std::vector<CloseCase> cases = {
        {"-e", random_bytes(1000, 3), 1000},
        {"-d", "YWJj\nYWI\n", 7},
        {"-d", reference_encode(random_bytes(700, 4)), 934},
    };
    for (const CloseCase& c : cases) {
        write_file(dir.file("in"), c.input);
        const RunResult result = run({c.mode, "in", full});
        EXPECT_EQ(result.status, 1) << c.mode << " " << c.count;
        EXPECT_EQ(result.output, banner() + notice() + initializing(full) + count_line(0, '\r') +
                                     " ERROR, CANNOT close " + full + "\n" +
                                     count_line(c.count, '\n'))
            << c.mode << " " << c.count;
    }
}

TEST_P(HostFaultsWithEachKernel, FullDeviceMeetsTheFirstWriteAfterManyInputBuffers) {
    // Megabytes of characters outside the alphabet come first, so the
    // first buffer of decoded bytes is written out after many buffers of
    // input. Its write fails at the 262145th byte, the second of group
    // 87382; the group's third byte waits in the buffer and fails at the
    // close.
    const std::string full = make_fault_names(dir).full;
    std::string text;
    for (int i = 0; i < 1000000; ++i) {
        text += "= \r\n";
    }
    text += reference_encode(random_bytes(300000, 41));
    write_file(dir.file("in"), text);
    const RunResult result = run({"-d", "in", full});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(occurrences(result.output, "ERROR"), 2u);
    EXPECT_TRUE(ends_with(result.output, " ERROR, CANNOT WRITE TO FILE " + full +
                                             "\n ERROR, CANNOT close " + full + "\n" +
                                             count_line(4 * 87382, '\n')));
}

TEST_P(HostFaultsWithEachKernel, DiskThatFillsAfterManyBuffersKeepsACorrectBeginning) {
    if (const char* missing = missing_here(PosixOnly::file_size_limit)) {
        GTEST_SKIP() << missing;
    }
    // The limit falls inside the fifth buffer, so its write is cut short
    // before it fails: the put that found the buffer full (the first byte
    // of the sixth) fails. The count is of the values taken, more than the
    // file holds; in encoding that pass puts characters after it, which
    // fail at the close.
    const std::uint64_t limit = 4 * buffer_bytes + 1000;
    for (const std::string mode : {"-e", "-d"}) {
        make_input(mode, 2 * 1024 * 1024, 21);
        ChildOptions options;
        options.file_size_limit = limit;
        Child child = start_program(program, {mode, "in", "out"}, dir.path(), options);
        const RunResult result = finish_program(child);
        EXPECT_EQ(result.status, 1) << mode;
        const std::string end = end_after_failed_write(mode, 5 * buffer_bytes);
        EXPECT_TRUE(ends_with(result.output, end))
            << mode << ": "
            << result.output.substr(std::max<std::size_t>(result.output.size(), 200) - 200);
        EXPECT_EQ(occurrences(result.output, "ERROR"), occurrences(end, "ERROR")) << mode;
        const std::string written = read_file(dir.file("out"));
        EXPECT_EQ(written.size(), limit) << mode;
        EXPECT_EQ(written, expected.substr(0, written.size())) << mode;
        EXPECT_EQ(read_file(dir.file("in")), input) << mode;
    }
}

TEST_F(HostFaults, OutputThatCannotBeCreatedLeavesTheInputAlone) {
    if (const char* missing = missing_here(PosixOnly::symbolic_links)) {
        GTEST_SKIP() << missing;
    }
    make_folder(dir.file("folder"));
    std::filesystem::create_symlink("nowhere/x", dir.file("dangling"));
    for (const std::string mode : {"-e", "-d"}) {
        make_input(mode, 500, 8);
        for (const std::string output : {"folder", "nowhere/out", "dangling", "in/out"}) {
            EXPECT_TRUE(refused(run({mode, "in", output}),
                                output_refusal(output, " ERROR, CANNOT OPEN "), dir.file("in"),
                                input))
                << mode << " " << output;
        }
        EXPECT_FALSE(file_exists(dir.file("nowhere"))) << mode;
    }
}

TEST_F(HostFaults, OutputThatLeadsToTheInputByLinkedPathsIsRefused) {
    if (const char* missing = missing_here(PosixOnly::symbolic_links)) {
        GTEST_SKIP() << missing;
    }
    make_folder(dir.file("sub"));
    std::filesystem::create_directory_symlink("..", dir.file("sub/up"));
    for (const std::string mode : {"-e", "-d"}) {
        make_input(mode, 4000, 12);
        make_hard_link(dir.file("in"), dir.file("sub/hard"));
        std::filesystem::create_symlink("sub/hard", dir.file("soft"));
        for (const std::string output : {"sub/up/in", "sub/../in", "soft", "sub/up/sub/hard"}) {
            ASSERT_TRUE(refused(run({mode, "in", output}),
                                output_refusal(output, " ERROR, CANNOT OVERWRITE INPUT FILE "),
                                dir.file("in"), input))
                << mode << " " << output;
        }
        ASSERT_TRUE(std::filesystem::remove(dir.file("soft")));
        ASSERT_TRUE(std::filesystem::remove(dir.file("sub/hard")));
    }
}

// Signals: POSIX only. SIGINT sent to the run and SIGPIPE when its console
// goes: Windows has no such signals (a write to a pipe whose reader has
// gone just fails, which ConsoleThatGoesAway... tests on both hosts).
#if !defined(_WIN32)
struct Interruption {
    const char* name;
    const char* mode;
    int signal;  // the signal that ends the run
};

void PrintTo(const Interruption& c, std::ostream* out) {
    *out << c.name;
}

class Interrupted : public HostFaults, public ::testing::WithParamInterface<Interruption> {};

INSTANTIATE_TEST_SUITE_P(Runs, Interrupted,
                         ::testing::Values(Interruption{"sigint_encode", "-e", SIGINT},
                                           Interruption{"sigint_decode", "-d", SIGINT},
                                           Interruption{"sigpipe_encode", "-e", SIGPIPE},
                                           Interruption{"sigpipe_decode", "-d", SIGPIPE}),
                         [](const auto& test_case) { return test_case.param.name; });

// The console output of the whole run is far more than the pipe and the
// console's buffer hold, so once the first progress line has been read the
// run cannot end before the signal, whatever the timing.
TEST_P(Interrupted, LeavesTheInputAndAPartialOutput) {
    const Interruption& c = GetParam();
    make_input(c.mode, 8 * 1024 * 1024, 33);
    ChildOptions options;
    options.small_pipe = true;
    Child child = start_program(quadrix_program, {c.mode, "in", "out"}, dir.path(), options);
    ASSERT_TRUE(read_until_returns(child, 2)) << child.seen;
    EXPECT_EQ(child.seen.substr(0, banner().size()), banner());
    if (c.signal == SIGINT) {
        ::kill(child.pid, SIGINT);
    } else {
        close_output(child);
    }
    const RunResult result = finish_program(child);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(read_file(dir.file("in")), input);
    const std::string written = read_file(dir.file("out"));
    EXPECT_LT(written.size(), expected.size());
    EXPECT_EQ(written, expected.substr(0, written.size()));
}
#endif

TEST_P(HostFaultsWithEachKernel, ConsoleThatGoesAwayWithSigpipeIgnoredCostsNothingOfTheFile) {
    make_input("-e", 8 * 1024 * 1024, 34);
    ChildOptions options;
    options.small_pipe = true;
    options.ignore_sigpipe = true;
    Child child = start_program(program, {"-e", "in", "out"}, dir.path(), options);
    ASSERT_TRUE(read_until_returns(child, 2)) << child.seen;
    close_output(child);
    const RunResult result = finish_program(child);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("in")), input);
    EXPECT_EQ(read_file(dir.file("out")), expected);
}

// Progress counts of a run's console output, in order, and the final count.
void read_counts(const std::string& output, std::vector<std::uint64_t>& shown,
                 std::uint64_t& last) {
    const std::string words = " characters converted.";
    std::size_t at = output.find(words + "\r");
    ASSERT_NE(at, std::string::npos);
    at += words.size() + 1;
    for (std::size_t end = output.find('\r', at); end != std::string::npos;
         end = output.find('\r', at)) {
        shown.push_back(std::stoull(output.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_TRUE(ends_with(output, words + "\n"));
    last = std::stoull(output.substr(at, output.size() - at - words.size() - 1));
}

TEST_F(HostFaults, InputOverFourGibibytesIsCountedInFull) {
    // A sparse file of zero bytes, 4 GiB and a few progress steps more,
    // encoded into the null device.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 4099;
    make_sparse_file(dir.file("big"), size);
    const RunResult result = run({"-e", "big", make_fault_names(dir).null});
    EXPECT_EQ(result.status, 0);
    std::vector<std::uint64_t> shown;
    std::uint64_t last = 0;
    read_counts(result.output, shown, last);
    EXPECT_EQ(last, size);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(shown.back(), std::uint64_t{1} << 32) << "the progress line goes on past 4 GiB";
    for (std::size_t i = 1; i < shown.size(); ++i) {
        ASSERT_GT(shown[i], shown[i - 1] + 1024) << i;
    }
}

}  // namespace
}  // namespace quadrix::test
