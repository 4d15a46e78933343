// Whole conversions with both names on the command line: files, console
// bytes and exit status, in both programs of the tests' build, each run with
// every kernel this CPU runs (the per-value path included).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/expected_console.h"
#include "support/host.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

class Conversion : public ::testing::TestWithParam<TestProgram> {
  protected:
    RunResult run(const std::vector<std::string>& arguments, const std::string& input = "") {
        return run_program(GetParam(), arguments, input, dir.path());
    }
    ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(Programs, Conversion,
                         ::testing::ValuesIn(both_programs_with_each_kernel()),
                         [](const auto& test_case) { return program_label(test_case.param); });

TEST_P(Conversion, EncodesAndDecodesEveryLengthAroundALine) {
    const std::string data = random_bytes(200, 11);
    for (const std::size_t length : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 89u, 90u, 91u, 200u}) {
        const std::string bytes = data.substr(0, length);
        write_file(dir.file("in.bin"), bytes);
        const RunResult encoded = run({"-e", "in.bin", "out.b64"});
        EXPECT_EQ(encoded.status, 0);
        EXPECT_EQ(encoded.output, plain_run("out.b64", length)) << length;
        ASSERT_EQ(read_file(dir.file("out.b64")), host_text(reference_encode(bytes))) << length;

        const RunResult decoded = run({"-d", "out.b64", "back.bin"});
        EXPECT_EQ(decoded.status, 0);
        const std::size_t characters = reference_encode(bytes).size() - length / 45;
        EXPECT_EQ(decoded.output, plain_run("back.bin", characters)) << length;
        ASSERT_EQ(read_file(dir.file("back.bin")), bytes) << length;
    }
}

// A mebibyte takes many refills of both streams and many kernel steps
// between them: each word the kernel loads or stores from the file's bytes
// must be in the right order on this CPU, whatever its byte order.
TEST_P(Conversion, RoundTripsAMebibyteAsTheReferenceEncodesIt) {
    const std::string bytes = random_bytes(std::size_t{1} << 20, 28);
    write_file(dir.file("in.bin"), bytes);
    const RunResult encoded = run({"-e", "-q", "in.bin", "out.b64"});
    EXPECT_EQ(encoded.status, 0);
    // Compared whole but not printed whole: a mebibyte of text tells less
    // than where it starts to differ.
    const std::string text = read_file(dir.file("out.b64"));
    const std::string expected = host_text(reference_encode(bytes));
    ASSERT_TRUE(text == expected)
        << "encoding differs from byte "
        << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first -
               text.begin();

    const RunResult decoded = run({"-d", "-q", "out.b64", "back.bin"});
    EXPECT_EQ(decoded.status, 0);
    ASSERT_TRUE(read_file(dir.file("back.bin")) == bytes) << "decoding differs";
}

TEST_P(Conversion, TwoNamesAndNoModeDecodes) {
    write_file(dir.file("a.b64"), "YWJj\r\nYWI=\r\n");
    const RunResult result = run({"a.b64", "a.out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, plain_run("a.out", 7));
    EXPECT_EQ(read_file(dir.file("a.out")), "abcab");
}

struct ProgressCase {
    const char* name;
    const char* mode;
    std::string input;
    std::uint64_t count;
    std::vector<std::uint64_t> shown;
};

std::string alphabet_lines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += std::string(60, 'Q') + "\r\n";
    }
    return text;
}

TEST_P(Conversion, ProgressLinesAppearOnlyPastEach1024) {
    const std::vector<ProgressCase> cases = {
        {"1024 bytes", "-e", std::string(1024, 'x'), 1024, {}},
        {"1025 bytes", "-e", std::string(1025, 'x'), 1025, {1025}},
        {"1025 characters", "-d", std::string(1025, 'Q'), 1025, {1025}},
        {"3000 bytes", "-e", std::string(3000, 'x'), 3000, {1026, 2052}},
        {"17 lines", "-d", alphabet_lines(17), 1020, {}},
        {"empty encode", "-e", "", 0, {}},
        {"empty decode", "-d", "", 0, {}},
    };
    for (const ProgressCase& c : cases) {
        write_file(dir.file("in"), c.input);
        const RunResult result = run({c.mode, "in", "out"});
        std::string expected = banner() + notice() + initializing("out") + count_line(0, '\r');
        for (const std::uint64_t shown : c.shown) {
            expected += progress(shown);
        }
        expected += count_line(c.count, '\n');
        EXPECT_EQ(result.output, expected) << c.name;
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_TRUE(file_exists(dir.file("out"))) << c.name;
    }
}

TEST_P(Conversion, QuietRunShowsOnlyTheBanner) {
    write_file(dir.file("in"), std::string(5000, 'z'));
    for (const char* quiet : {"-q", "-eq", "-Q"}) {
        const RunResult result = run({"-e", quiet, "in", "out"});
        EXPECT_EQ(result.output, banner()) << quiet;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(std::string(5000, 'z'))));
    }
}

TEST_P(Conversion, EncodingTakesEveryByteAsItIs) {
    const std::string bytes("\r\n\x1A\0\r\x1A", 6);
    write_file(dir.file("in"), bytes);
    EXPECT_EQ(run({"-e", "-q", "in", "out"}).status, 0);
    EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(bytes)));
}

TEST_P(Conversion, DecodedLineEndBytesAreStoredUnchanged) {
    write_file(dir.file("in"), reference_encode("\n\r\n\r"));
    EXPECT_EQ(run({"-d", "-q", "in", "out"}).status, 0);
    EXPECT_EQ(read_file(dir.file("out")), "\n\r\n\r");
}

TEST(ProgramsDiffer, OnlyTheSixteenBitOneEndsTheTextAtByte26) {
    ScratchDir dir;
    write_file(dir.file("in"), "YWJj\x1AYWJj");
    for (const BulkKernel* kernel : kernels_run_here()) {
        SCOPED_TRACE(kernel_name(kernel));
        EXPECT_EQ(run_program(quadrix16_with(kernel), {"-q", "in", "out"}, "", dir.path()).status,
                  0);
        EXPECT_EQ(read_file(dir.file("out")), "abc");
        EXPECT_EQ(run_program(quadrix_with(kernel), {"-q", "in", "out"}, "", dir.path()).status, 0);
        EXPECT_EQ(read_file(dir.file("out")), "abcabc");
    }
}

}  // namespace
}  // namespace quadrix::test
