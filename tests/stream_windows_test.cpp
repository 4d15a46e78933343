// The Windows streams: text-mode writing turns each "\n" into CR LF at every
// buffer boundary, binary mode does not, and opening refuses the input by
// any spelling of its name. Built for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/stream.h"
#include "support/host.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

std::string write_all(const std::string& path, const char* mode, const std::string& bytes,
                      std::size_t capacity) {
    Stream* stream = nullptr;
    EXPECT_EQ(open_stream(stream, path.c_str(), mode, TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    if (stream == nullptr) {
        return {};
    }
    stream->capacity = capacity;
    for (const char c : bytes) {
        EXPECT_EQ(put_byte(stream, static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
    }
    EXPECT_EQ(close_stream(stream), 0);
    return read_file(path);
}

TEST(WindowsStreamWriting, TextModeWritesCrLfAtEveryBufferSize) {
    ScratchDir dir;
    const std::string bytes = "ab\ncd\n\n\r\r\nx\x1A\n\b";
    const std::string as_text = "ab\r\ncd\r\n\r\n\r\r\r\nx\x1A\r\n\b";
    for (std::size_t capacity = 1; capacity <= bytes.size() + 1; ++capacity) {
        EXPECT_EQ(write_all(dir.file("t"), "w", bytes, capacity), as_text) << capacity;
        EXPECT_EQ(write_all(dir.file("t"), "wb", bytes, capacity), bytes) << capacity;
    }
}

TEST(WindowsStreamWriting, AWholeBufferOfLineEndsWidensToTwiceItsSize) {
    ScratchDir dir;
    const std::string bytes = std::string(stream_buffer_size, '\n') + "end";
    std::string as_text;
    for (std::size_t i = 0; i < stream_buffer_size; ++i) {
        as_text += "\r\n";
    }
    as_text += "end";
    EXPECT_TRUE(write_all(dir.file("t"), "w", bytes, stream_buffer_size) == as_text);
    const std::string random = random_bytes(300000, 61);
    EXPECT_TRUE(write_all(dir.file("r"), "w", random, stream_buffer_size) == host_text(random));
}

TEST(WindowsStreamOpening, RefusesTheInputByAnySpellingAndWhatCannotBeUsed) {
    ScratchDir dir;
    make_folder(dir.file("sub"));
    write_file(dir.file("data.txt"), "precious");
    make_hard_link(dir.file("data.txt"), dir.file("sub/hard.txt"));
    Stream* input = nullptr;
    Stream* output = nullptr;
    EXPECT_EQ(open_stream(input, dir.path().c_str(), "r", TextRule::drop_cr_before_lf),
              OpenOutcome::failed)
        << "a folder is no input";
    EXPECT_EQ(open_stream(input, dir.file("missing").c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::failed);
    EXPECT_EQ(open_stream(input, "", "rb", TextRule::drop_cr_before_lf), OpenOutcome::failed);
    EXPECT_EQ(open_stream(output, dir.file("sub").c_str(), "wb", TextRule::drop_cr_before_lf),
              OpenOutcome::failed)
        << "a folder is no output";

    ASSERT_EQ(open_stream(input, dir.file("data.txt").c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    for (const std::string& name :
         {dir.file("data.txt"), dir.file("DATA.TXT"), dir.file("sub/../data.txt"),
          dir.file("./Data.txt"), dir.file("sub\\..\\data.txt"), dir.file("sub/hard.txt")}) {
        EXPECT_EQ(open_stream(output, name.c_str(), "w", TextRule::drop_cr_before_lf, input),
                  OpenOutcome::same_file)
            << name;
    }
    EXPECT_EQ(read_file(dir.file("data.txt")), "precious") << "nothing was truncated";

    write_file(dir.file("locked"), "read only");
    ASSERT_TRUE(::SetFileAttributesA(dir.file("locked").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(
        open_stream(output, dir.file("locked").c_str(), "wb", TextRule::drop_cr_before_lf, input),
        OpenOutcome::failed);
    EXPECT_EQ(read_file(dir.file("locked")), "read only");
    ASSERT_TRUE(::SetFileAttributesA(dir.file("locked").c_str(), FILE_ATTRIBUTE_NORMAL));

    write_file(dir.file("old"), "old contents");
    ASSERT_EQ(
        open_stream(output, dir.file("old").c_str(), "wb", TextRule::drop_cr_before_lf, input),
        OpenOutcome::opened);
    EXPECT_EQ(read_file(dir.file("old")), "") << "another existing file is emptied";
    EXPECT_EQ(close_stream(output), 0);
    EXPECT_EQ(close_stream(input), 0);
}

}  // namespace
}  // namespace quadrix::test
