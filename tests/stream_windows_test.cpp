// The Windows streams: text-mode writing turns each "\n" into CR LF at every
// buffer boundary, binary mode does not, opening refuses the input by any
// spelling of its name, and names are UTF-8, converted strictly. Also the
// conversions between the program's UTF-8 and Windows' UTF-16. Built for
// Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/windows/unicode.h"
#include "support/host.h"
#include "support/scratch.h"
#include "support/windows/unicode_files.h"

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
    EXPECT_EQ(write_all(dir.file("t"), "w", bytes, stream_buffer_size), as_text);
    const std::string random = random_bytes(300000, 61);
    EXPECT_EQ(write_all(dir.file("r"), "w", random, stream_buffer_size), host_text(random));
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

TEST(WindowsStreamOpening, NamesAreUtf8AndOnlyValidUtf8OpensAFile) {
    ScratchDir dir;
    const std::string name = dir.file("d\u00E9j\u00E0-\u65E5\U0001F600.txt");
    write_unicode_file(name, "precious");
    // Files named by what a lenient conversion would make of the bad bytes.
    write_unicode_file(dir.file("\uFFFD.txt"), "replacement");
    write_unicode_file(dir.file("\u00E9.txt"), "latin-1");
    write_unicode_file(dir.file("a\uFFFDb"), "replacement");
    Stream* input = nullptr;
    Stream* output = nullptr;
    ASSERT_EQ(open_stream(input, name.c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    EXPECT_EQ(get_byte(input), 'p');
    for (const std::string& other : {dir.file("D\u00C9J\u00C0-\u65E5\U0001F600.TXT"),
                                     dir.file("d\u00C9j\u00E0-\u65E5\U0001F600.txt")}) {
        EXPECT_EQ(open_stream(output, other.c_str(), "w", TextRule::drop_cr_before_lf, input),
                  OpenOutcome::same_file)
            << other;
    }
    Stream* none = nullptr;
    for (const std::string& bad : {dir.file("\xFF.txt"), dir.file("\xE9.txt"), dir.file("\xC3.txt"),
                                   dir.file("\xC0\xAE.txt"),
                                   dir.file("a\xED\xA0\x80"
                                            "b")}) {
        EXPECT_EQ(open_stream(none, bad.c_str(), "rb", TextRule::drop_cr_before_lf),
                  OpenOutcome::failed)
            << bad;
        EXPECT_EQ(open_stream(none, bad.c_str(), "wb", TextRule::drop_cr_before_lf, input),
                  OpenOutcome::failed)
            << bad;
    }
    EXPECT_EQ(close_stream(input), 0);
    EXPECT_EQ(read_unicode_file(name), "precious");
    EXPECT_EQ(read_unicode_file(dir.file("\uFFFD.txt")), "replacement");
    EXPECT_EQ(read_unicode_file(dir.file("\u00E9.txt")), "latin-1");
    EXPECT_EQ(read_unicode_file(dir.file("a\uFFFDb")), "replacement");
    EXPECT_EQ(names_in(dir.path()).size(), 4u) << "nothing was created";
}

std::string utf8_of(const std::wstring& wide) {
    char out[64];
    const std::size_t length = wide_to_utf8(wide.data(), wide.size(), out, sizeof out);
    EXPECT_LE(length, sizeof out);
    return std::string(out, length);
}

TEST(WindowsUnicode, Utf16BecomesUtf8AndALoneSurrogateKeepsAFormThatOpensNothing) {
    EXPECT_EQ(utf8_of(L"abc"), "abc");
    EXPECT_EQ(utf8_of(L"\u00E9\u65E5\uFF42"), "\u00E9\u65E5\uFF42");
    EXPECT_EQ(utf8_of(L"\U0001F600"), "\U0001F600");
    EXPECT_EQ(utf8_of(std::wstring(L"a\xD800"
                                   L"b")),
              "a\xED\xA0\x80"
              "b");
    EXPECT_EQ(utf8_of(std::wstring(L"\xDC00\xD83D")), "\xED\xB0\x80\xED\xA0\xBD");
    wchar_t wide[8];
    EXPECT_FALSE(
        name_to_wide("a\xED\xA0\x80"
                     "b",
                     wide, 8));
    EXPECT_TRUE(name_to_wide("\u00E9\U0001F600", wide, 8));
    EXPECT_EQ(std::wstring(wide), L"\u00E9\U0001F600");
    EXPECT_FALSE(name_to_wide("12345678", wide, 8)) << "no room for the NUL: nothing is cut";

    char small[4];
    EXPECT_EQ(wide_to_utf8(L"\u65E5\u65E5", 2, small, sizeof small), sizeof small + 1)
        << "does not fit";
}

// What the console shows for UTF-8 text given in pieces cut anywhere.
std::wstring screen_of(const std::string& text, std::size_t piece, std::size_t room) {
    ScreenDecoder decoder;
    std::wstring shown;
    std::vector<wchar_t> wide(room);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string part = text.substr(at, piece);
        const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
        std::size_t done = 0;
        while (done < part.size()) {
            std::size_t used = 0;
            const std::size_t units = decode_for_screen(decoder, bytes + done, part.size() - done,
                                                        wide.data(), room, used);
            // A cut sequence's replacement may fill the room before its
            // last byte is looked at again.
            if (used == 0 && units == 0) {
                ADD_FAILURE() << "no progress";
                return shown;
            }
            done += used;
            shown.append(wide.data(), units);
        }
    }
    return shown;
}

TEST(WindowsUnicode, ConsoleTextIsDecodedWhereverItIsCut) {
    struct Case {
        std::string text;
        std::wstring shown;
    };
    const std::vector<Case> cases = {
        {"plain\n", L"plain\r\n"},
        {"  1026\r\b", L"  1026\r\b"},
        {"\u00E9\u65E5\U0001F600\uFF0D", L"\u00E9\u65E5\U0001F600\uFF0D"},
        // Each byte outside a valid sequence, each cut sequence, and each
        // surrogate (a lone one of a name is held in its 3-byte form)
        // shows as one U+FFFD.
        {"a\xFF"
         "b",
         L"a\uFFFD"
         L"b"},
        {"\xE6\x97"
         "x",
         L"\uFFFD"
         L"x"},
        {"\xC0\xAE", L"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", L"\uFFFD"},
        {"a\xED\xBF\xBF\xED\xA0\x80"
         "b",
         L"a\uFFFD\uFFFD"
         L"b"},
        {"\xED\xB0"
         "x",
         L"\uFFFD"
         L"x"},
        {"\xED\x9F\xBF", L"\uD7FF"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE6\n", L"\uFFFD\r\n"},
        // The overlong forms' bounds: each lead below them is cut short
        // at once, and its bytes are looked at one by one.
        {"\xE0\x9B\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"\xE0\xA0\x80", L"\u0800"},
        {"\xF0\x8F\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", L"\U00010000\U0010FFFF"},
        {"\xC1\xBF\xC2\x80", L"\uFFFD\uFFFD\u0080"},
        {"\xF5\x80", L"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            for (const std::size_t room : {std::size_t{2}, std::size_t{3}, std::size_t{64}}) {
                EXPECT_EQ(screen_of(c.text, piece, room), c.shown)
                    << c.text << " in pieces of " << piece << ", room " << room;
            }
        }
    }
}

}  // namespace
}  // namespace quadrix::test
