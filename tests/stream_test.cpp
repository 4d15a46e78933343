// The stream layer: text-mode reading rules of both programs at every
// buffer boundary, write and close failures on a real full device, and
// what opening refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/stream.h"
#include "support/host.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Drives the stream functions over real files and fault paths, mostly with a capacity set right
// after opening so that buffer edges fall on chosen bytes. This helper reads until get_byte turns
// negative, then checks that no failure was recorded and that one more read still gives -1. The
// parameterised test calls it for both text rules and for binary mode, while the other tests call
// the stream functions directly for writing, opening and read errors. An open that gives no stream
// yields an empty string, so the caller's comparison can still run.
std::string read_all(const std::string& path, const char* mode, TextRule rule,
                     std::size_t capacity) {
    Stream* stream = nullptr;
    EXPECT_EQ(open_stream(stream, path.c_str(), mode, rule), OpenOutcome::opened);
    if (stream == nullptr) {
        return {};
    }
    stream->capacity = capacity;
    std::string bytes;
    for (int c = get_byte(stream); c >= 0; c = get_byte(stream)) {
        bytes += static_cast<char>(c);
    }
    EXPECT_FALSE(stream->failed);
    EXPECT_EQ(get_byte(stream), -1) << "the end stays the end";
    EXPECT_EQ(close_stream(stream), 0);
    return bytes;
}

// One file's raw bytes with the text expected from mode "r": as_16_bit under
// drop_every_cr_end_at_26, as_32_bit under drop_cr_before_lf.
struct TextCase {
    const char* name;
    std::string file;
    std::string as_16_bit;
    std::string as_32_bit;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
// of its bytes.
void PrintTo(const TextCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class TextModeReading : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextModeReading, FollowsEachProgramsRuleAtEveryBufferSize) {
    ScratchDir dir;
    write_file(dir.file("t"), GetParam().file);
    // The 8 bytes of "crlf" run with capacities 1 to 9: at 1 a CR and its LF never share a buffer,
    // at 9 the whole file fits with room to spare. The empty file still gets one run, at capacity
    // 1.
    for (std::size_t capacity = 1; capacity <= GetParam().file.size() + 1; ++capacity) {
        EXPECT_EQ(read_all(dir.file("t"), "r", TextRule::drop_every_cr_end_at_26, capacity),
                  GetParam().as_16_bit)
            << capacity;
        EXPECT_EQ(read_all(dir.file("t"), "r", TextRule::drop_cr_before_lf, capacity),
                  GetParam().as_32_bit)
            << capacity;
        EXPECT_EQ(read_all(dir.file("t"), "rb", TextRule::drop_every_cr_end_at_26, capacity),
                  GetParam().file)
            << "binary mode passes every byte";
    }
}

// Under drop_cr_before_lf only a CR directly before LF goes, so "a\r\r\nb" keeps its first CR, and
// only a 0x1A that is the file's last byte goes, so "ab\x1A\x1A" keeps one. The other rule drops
// every CR and stops at the first 0x1A.
INSTANTIATE_TEST_SUITE_P(Cases, TextModeReading,
                         ::testing::Values(TextCase{"crlf", "ab\r\ncd\r\n", "ab\ncd\n", "ab\ncd\n"},
                                           TextCase{"lone_cr", "a\rb\r", "ab", "a\rb\r"},
                                           TextCase{"cr_cr_lf", "a\r\r\nb", "a\nb", "a\r\nb"},
                                           TextCase{"mark_inside", "YWJj\x1AYWJj", "YWJj",
                                                    "YWJj\x1AYWJj"},
                                           TextCase{"mark_last", "YWJj\x1A", "YWJj", "YWJj"},
                                           TextCase{"marks_last", "ab\x1A\x1A", "ab", "ab\x1A"},
                                           TextCase{"cr_then_mark", "a\r\x1A", "a", "a\r"},
                                           TextCase{"empty", "", "", ""}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(StreamWriting, FullDeviceFailsWhenTheBufferIsWrittenAndAtClose) {
    ScratchDir dir;
    const std::string full = fault_path(dir, make_fault_names(dir).full);

    Stream* stream = nullptr;
    ASSERT_EQ(open_stream(stream, full.c_str(), "wb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    stream->capacity = 4;
    for (int i = 0; i < 4; ++i) {
        // 0xFF must come back as 255, distinct from the -1 that reports failure.
        EXPECT_EQ(put_byte(stream, 0xFF), 0xFF) << "a byte that only fills the buffer succeeds";
    }
    // The fifth byte finds the buffer of four full and forces the write, which the device refuses.
    // The next byte is accepted again without a write, and is what close then fails on.
    EXPECT_EQ(put_byte(stream, 'x'), -1);
    EXPECT_EQ(put_byte(stream, 'y'), 'y');
    EXPECT_EQ(close_stream(stream), -1) << "the last buffered byte cannot be written";

    ASSERT_EQ(open_stream(stream, full.c_str(), "w", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    EXPECT_EQ(close_stream(stream), 0) << "nothing buffered, nothing to fail";
}

TEST(StreamWriting, WritesEveryByteAcrossManyBuffers) {
    ScratchDir dir;
    const std::string bytes = random_bytes(100000, 3);
    Stream* stream = nullptr;
    ASSERT_EQ(open_stream(stream, dir.file("o").c_str(), "w", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    // 100000 is not a multiple of 777: 128 full buffers hold 99456 bytes, and the last 544 are
    // left for close_stream to write.
    stream->capacity = 777;
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        ASSERT_EQ(put_byte(stream, static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
    }
    ASSERT_EQ(close_stream(stream), 0);
    EXPECT_EQ(read_file(dir.file("o")), host_text(bytes))
        << "text mode writes each line feed as the host's line end";
}

TEST(StreamOpening, RefusesWhatCannotBeReadOrWrittenSafely) {
    if (const char* missing = missing_here(PosixOnly::symbolic_links)) {
        GTEST_SKIP() << missing;
    }
    ScratchDir dir;
    write_file(dir.file("in"), "precious");
    Stream* input = nullptr;
    Stream* output = nullptr;
    EXPECT_EQ(open_stream(input, dir.path().c_str(), "r", TextRule::drop_cr_before_lf),
              OpenOutcome::failed)
        << "a folder is no input";
    EXPECT_EQ(open_stream(input, dir.file("missing").c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::failed);
    EXPECT_EQ(open_stream(input, "", "rb", TextRule::drop_cr_before_lf), OpenOutcome::failed);
    EXPECT_EQ(open_stream(output, dir.path().c_str(), "wb", TextRule::drop_cr_before_lf),
              OpenOutcome::failed);

    // The relative target "in" is resolved from the link's own folder, so it names the file
    // written above.
    std::filesystem::create_symlink("in", dir.file("soft"));
    make_hard_link(dir.file("in"), dir.file("hard"));
    ASSERT_EQ(open_stream(input, dir.file("in").c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    // The open input is passed along for comparison. A path check alone would miss the hard link,
    // which is a separate name for the same file.
    for (const char* name : {"in", "soft", "hard"}) {
        EXPECT_EQ(
            open_stream(output, dir.file(name).c_str(), "w", TextRule::drop_cr_before_lf, input),
            OpenOutcome::same_file)
            << name;
    }
    EXPECT_EQ(read_file(dir.file("in")), "precious") << "nothing was truncated";

    write_file(dir.file("old"), "old contents");
    ASSERT_EQ(
        open_stream(output, dir.file("old").c_str(), "wb", TextRule::drop_cr_before_lf, input),
        OpenOutcome::opened);
    // Read before the close, so it is the opening itself that must have emptied the file.
    EXPECT_EQ(read_file(dir.file("old")), "") << "another existing file is emptied";
    EXPECT_EQ(close_stream(output), 0);
    EXPECT_EQ(close_stream(input), 0);
}

TEST(StreamReading, ReadErrorIsToldApartFromTheEnd) {
    ScratchDir dir;
    const std::string mem = fault_path(dir, make_fault_names(dir).unreadable);
    Stream* stream = nullptr;
    ASSERT_EQ(open_stream(stream, mem.c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    // The returned -1 is the same as at the end of a file; only the failed flag tells the two
    // apart, and close_stream still returns 0 after a read error.
    EXPECT_EQ(get_byte(stream), -1);
    EXPECT_TRUE(stream->failed);
    EXPECT_EQ(close_stream(stream), 0);
}

}  // namespace
}  // namespace quadrix::test
