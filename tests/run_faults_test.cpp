// Real faults of the host: a full device, an unreadable input, files that
// cannot be opened, and an output that names the input.
#include <gtest/gtest.h>

#include <filesystem>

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

// Runs one program on files in a scratch folder, one of them on a full
// device and one unreadable.
class FaultsFixture {
  protected:
    FaultsFixture() {
        const FaultNames names = make_fault_names(dir);
        full = names.full;
        mem = names.unreadable;
        write_error = " ERROR, CANNOT WRITE TO FILE " + full + "\n";
        close_error = " ERROR, CANNOT close " + full + "\n";
    }
    RunResult run(const std::vector<std::string>& arguments) {
        return run_program(program, arguments, "", dir.path());
    }
    std::string start(const std::string& output) {
        return banner() + notice() + initializing(output) + count_line(0, '\r');
    }
    TestProgram program = quadrix_program;
    ScratchDir dir;
    std::string full;
    std::string mem;
    std::string write_error;
    std::string close_error;
};

// The program as installed, for the faults that come before any value is
// converted, which no kernel reaches.
class Faults : public ::testing::Test, protected FaultsFixture {};

// The tests' build set to each kernel this CPU runs, the per-value path
// included, for the faults that meet the converted values.
using FaultsWithEachKernel = WithEachKernel<FaultsFixture>;

INSTANTIATE_TEST_SUITE_P(Kernels, FaultsWithEachKernel, ::testing::ValuesIn(kernels_run_here()),
                         kernel_test_name);

TEST_P(FaultsWithEachKernel, FullDeviceAtCloseOnly) {
    write_file(dir.file("small"), "abc");
    const RunResult result = run({"-e", "small", full});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, start(full) + close_error + count_line(3, '\n'));
}

TEST_P(FaultsWithEachKernel, FullDeviceStopsTheRunAtTheFirstFailedWrite) {
    // Encode: the 262145th character of text (newlines included) is the
    // first that does not fit the 256 KiB buffer. It is the last character
    // of the pass that reads byte 193386, so nothing is left for the close.
    write_file(dir.file("big.bin"), random_bytes(1 << 20, 5));
    const RunResult encode = run({"-e", "big.bin", full});
    EXPECT_EQ(encode.status, 1);
    const std::string tail = write_error + count_line(193386, '\n');
    ASSERT_GE(encode.output.size(), tail.size());
    EXPECT_EQ(encode.output.substr(encode.output.size() - tail.size()), tail);
    EXPECT_EQ(encode.output.find("ERROR"), encode.output.rfind("ERROR")) << "one message only";

    // Decode: the 262145th byte fails; the third byte of its group waits
    // in the buffer and fails at the close.
    write_file(dir.file("big.b64"), reference_encode(random_bytes(300000, 6)));
    const RunResult decode = run({"-d", "-q", "big.b64", full});
    EXPECT_EQ(decode.status, 1);
    EXPECT_EQ(decode.output, banner() + write_error + close_error);
}

TEST_F(Faults, ReadErrorIsNeverSuccess) {
    for (const char* mode : {"-e", "-d"}) {
        const RunResult result = run({mode, mem, "out"});
        EXPECT_EQ(result.status, 1) << mode;
        EXPECT_EQ(result.output, start("out") + " ERROR, CANNOT READ FROM FILE " + mem + "\n" +
                                     count_line(0, '\n'));
        EXPECT_TRUE(file_exists(dir.file("out")));
    }
}

TEST_F(Faults, FilesThatCannotBeOpened) {
    write_file(dir.file("in"), "YWJj");
    const RunResult missing = run({"-q", "missing", "out"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, banner() + " ERROR, CANNOT OPEN missing\n");
    EXPECT_FALSE(file_exists(dir.file("out"))) << "no output without an input";

    make_folder(dir.file("folder"));
    const RunResult folder = run({"folder", "out"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.output, banner() + notice() + " ERROR, CANNOT OPEN folder\n");

    const RunResult no_place = run({"in", "nowhere/out"});
    EXPECT_EQ(no_place.status, 1);
    EXPECT_EQ(no_place.output, banner() + notice() + initializing("nowhere/out") +
                                   " ERROR, CANNOT OPEN nowhere/out\n");
}

TEST_F(Faults, OutputThatIsTheInputIsRefusedAndLeftAlone) {
    if (const char* missing = missing_here(PosixOnly::symbolic_links)) {
        GTEST_SKIP() << missing;
    }
    const std::string precious = reference_encode(random_bytes(5000, 9));
    write_file(dir.file("in"), precious);
    std::filesystem::create_symlink("in", dir.file("soft"));
    make_hard_link(dir.file("in"), dir.file("hard"));
    for (const std::string output : {"in", "soft", "hard", "./in"}) {
        for (const char* mode : {"-e", "-d"}) {
            ASSERT_TRUE(refused(run({mode, "in", output}),
                                output_refusal(output, " ERROR, CANNOT OVERWRITE INPUT FILE "),
                                dir.file("in"), precious))
                << output << " " << mode;
        }
    }
}

}  // namespace
}  // namespace quadrix::test
