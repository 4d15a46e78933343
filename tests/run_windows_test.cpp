// What a Windows user sees that a Linux user does not: CR LF line ends in
// encoded files and on the console, names with a drive letter, the same
// file reached by other spellings of its name, and names in any script,
// which reach the files as they were given. Built for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "support/expected_console.h"
#include "support/host.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/refusal.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/windows/command_line.h"
#include "support/windows/unicode_files.h"

namespace quadrix::test {
namespace {

// The scratch folder's path the way a Windows user types it: drive letter
// and backslashes.
std::string windows_path(const std::string& path) {
    std::string native = path;
    for (char& c : native) {
        // Swaps the separators and nothing else: "C:/t/in.bin" becomes "C:\t\in.bin", so the
        // length in bytes stays the same, which the limit test below counts on.
        c = c == '/' ? '\\' : c;
    }
    return native;
}

// GoogleTest builds a new fixture object for each test, so each test starts in a scratch folder of
// its own and files left by one cannot help or harm another.
class WindowsRuns : public ::testing::Test {
  protected:
    // Relative names in `arguments` and `typed` are looked up in the scratch folder, as it is
    // passed as the folder of the run. `typed` becomes the standard input; by default it is empty.
    RunResult run(const std::vector<std::string>& arguments, const std::string& typed = "") {
        return run_program(quadrix_program, arguments, typed, dir.path());
    }
    ScratchDir dir;
};

// Both shapes of a last line are checked: a short one, which ends without CR LF, and a full one,
// which ends with it.
TEST_F(WindowsRuns, EncodedLinesEndInCrLfAndTheLastShortLineInNothing) {
    // 45 bytes make a line of 60 characters. The other 35 make 11 groups of 4 and 3 characters for
    // the last 2 bytes, 47 in all, as no "=" padding is written.
    const std::string bytes = random_bytes(80, 51);  // a full line and 47 characters
    write_file(dir.file("in.bin"), bytes);
    ASSERT_EQ(run({"-e", "-q", "in.bin", "out.b64"}).status, 0);
    const std::string text = read_file(dir.file("out.b64"));
    const std::string lines = reference_encode(bytes);
    ASSERT_EQ(text.size(), 60u + 2u + 47u);
    // The reference text ends its lines in a single LF, which sits at index 60. Taking the rest
    // from 61 drops that LF so that CR LF can stand in its place.
    EXPECT_EQ(text, lines.substr(0, 60) + "\r\n" + lines.substr(61));

    // A whole number of lines: the last one ends in CR LF too.
    write_file(dir.file("in.bin"), random_bytes(90, 51));
    // 90 bytes are twice 45, so they give two lines of 60 characters and nothing after them.
    ASSERT_EQ(run({"-e", "-q", "in.bin", "out.b64"}).status, 0);
    // The same size and seed give the same bytes again, so the data need not be kept in a
    // variable. In the reference text the second line starts at 61, after the first LF.
    const std::string two_lines = reference_encode(random_bytes(90, 51));
    EXPECT_EQ(read_file(dir.file("out.b64")),
              two_lines.substr(0, 60) + "\r\n" + two_lines.substr(61, 60) + "\r\n");

    // And the CR LF text decodes back to the bytes, in both programs.
    for (const std::string& program : both_programs) {
        // The input is the file the run above wrote, so this checks the round trip through CR LF
        // and not just the decoding of prepared text.
        ASSERT_EQ(run_program(program, {"-d", "-q", "out.b64", "back.bin"}, "", dir.path()).status,
                  0);
        EXPECT_EQ(read_file(dir.file("back.bin")), random_bytes(90, 51)) << program_label(program);
    }
}

TEST_F(WindowsRuns, ConsoleLinesEndInCrLfWhileCarriageReturnAndBackspaceStaySingle) {
    // Four encoded characters that decode to "abc"; the final count below is of these 4 characters
    // read, not of the 3 bytes written.
    write_file(dir.file("data.txt"), "YWJj");
    // No arguments, so both names and the mode are asked for. The third answer is an empty line
    // ended by CR LF: a CR taken as part of the answer would keep it from being the default, D.
    const RunResult result = run({}, "data.txt\r\nout\r\n\r\n");
    EXPECT_EQ(result.status, 0);
    // The banner helper ends in a bare LF. It is cut off here so that the title can be followed by
    // CR LF.
    const std::string title = banner().substr(0, banner().size() - 1);
    // Spelled out byte for byte and compared with the raw output, because `output` has its line
    // ends turned back into LF and would hide a wrong one. The zero count ends in a lone CR, so
    // the final count is drawn over it, and the backspace after "D" puts the cursor back on the
    // default letter.
    const std::string expected =
        title + "\r\n" + "\r\n\r\n\r\n\r\n\r\n" +
        "(-l (or L) option displays license information.)\r\n" +
        "\r\n\r\nEnter the input file name: " + "\r\n\r\nEnter the output file name: " +
        "\r\n\r\n(D)ecode from or (E)ncode to MIME base 64: D\b" + "\r\n\r\nInitializing out\r\n" +
        "        0 characters converted.\r" + "        4 characters converted.\r\n";
    EXPECT_EQ(result.raw_output, expected);
    EXPECT_EQ(read_file(dir.file("out")), "abc") << "an answer ended by CR LF is the default";
}

// Takes such a name through its three ways in: as an argument, as the source of a name made by -t,
// and as a typed answer.
TEST_F(WindowsRuns, NamesWithADriveLetterAreNamesOnTheCommandLine) {
    const std::string bytes = random_bytes(1000, 52);
    write_file(dir.file("in.bin"), bytes);
    const std::string input = windows_path(dir.file("in.bin"));
    const std::string output = windows_path(dir.file("out.b64"));
    // A precondition of the test: without a drive letter in the scratch path the runs below would
    // prove nothing about one.
    ASSERT_EQ(input[1], ':') << input;
    const RunResult encoded = run({"-e", input, output});
    EXPECT_EQ(encoded.status, 0);
    // 1000 bytes stay below the first progress step of 1026, so the expected console has no
    // progress lines.
    EXPECT_EQ(encoded.output, plain_run(output, bytes.size()));
    EXPECT_EQ(read_file(dir.file("out.b64")), host_text(reference_encode(bytes)));

    // -t makes the output name from a drive-letter name as from any other.
    const RunResult made = run({"-d", "-q", "-tbin", output});
    // The ending is replaced within the full path, so out.b64 becomes out.bin in the same folder.
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(read_file(dir.file("out.bin")), bytes);

    // Typed at the prompt, such a name is taken as it is, too.
    const RunResult typed = run({"-d", "-q"}, output + "\r\n" + input + ".2\r\n");
    // The variables trade places here: `output` holds the encoded file and is typed as the input,
    // while `input` with ".2" added is the new file to decode into.
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(read_file(dir.file("in.bin.2")), bytes);
}

TEST_F(WindowsRuns, ADriveLetterNameCountsItsBytesAgainstTheLimit) {
    // Padded with a long file name to 127 bytes, and one more.
    const std::string folder = windows_path(dir.path()) + "\\";
    ASSERT_LT(folder.size(), 120u);
    const std::string longest = folder + std::string(127 - folder.size(), 'n');
    const RunResult taken = run({"-e", "-q", longest, "out"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.output, banner() + " ERROR, CANNOT OPEN " + longest + "\n");

    const std::string over = longest + "n";
    const RunResult too_long = run({"-e", "-q", over, "out"}, "\r\n");
    EXPECT_EQ(too_long.status, 98);
    EXPECT_EQ(too_long.output, banner() + "\n\n Error in options/arguements, cannot process " +
                                   over + ".\n" + help_pages());
    EXPECT_FALSE(file_exists(dir.file("out")));
}

TEST_F(WindowsRuns, TheInputByAnotherSpellingOrAHardLinkIsRefusedAndLeftAlone) {
    make_folder(dir.file("sub"));
    const std::string precious = reference_encode(random_bytes(5000, 53));
    write_file(dir.file("data.txt"), precious);
    make_hard_link(dir.file("data.txt"), dir.file("sub/hard.txt"));
    const std::string folder_name = dir.path().substr(dir.path().find_last_of('/') + 1);
    const std::vector<std::string> spellings = {
        "DATA.TXT",
        "Data.Txt",
        ".\\data.txt",
        "sub\\..\\data.txt",
        "..\\" + folder_name + "\\data.txt",
        "./data.txt",
        "sub/../DATA.txt",
        windows_path(dir.file("data.txt")),
        dir.file("data.txt"),
        "sub\\hard.txt",
        "SUB\\HARD.TXT",
    };
    for (const std::string& output : spellings) {
        for (const char* mode : {"-e", "-d"}) {
            ASSERT_TRUE(refused(run({mode, "data.txt", output}),
                                output_refusal(output, " ERROR, CANNOT OVERWRITE INPUT FILE "),
                                dir.file("data.txt"), precious))
                << mode << " " << output;
        }
    }
    // Another file of the same name elsewhere is not the input.
    write_file(dir.file("sub/data.txt"), "old");
    ASSERT_EQ(run({"-d", "-q", "data.txt", "sub\\data.txt"}).status, 0);
    EXPECT_EQ(read_file(dir.file("data.txt")), precious);
}

// An output can fail to open because it is a folder, because its parent is missing or is itself a
// file, or because it is read-only. In each case the input must keep its contents and the run must
// report the output's name as it was given.
TEST_F(WindowsRuns, OutputsThatCannotBeCreatedLeaveTheInputAlone) {
    make_folder(dir.file("folder"));
    write_file(dir.file("locked"), "read only");
    // On Windows this attribute makes opening the file for writing fail, which gives the "locked"
    // case below its error.
    ASSERT_TRUE(::SetFileAttributesA(dir.file("locked").c_str(), FILE_ATTRIBUTE_READONLY));
    write_file(dir.file("in"), "YWJj");
    for (const std::string output :
         {"folder", "nowhere\\out", "nowhere/out", "in\\out", "locked", "folder\\"}) {
        for (const char* mode : {"-e", "-d"}) {
            EXPECT_TRUE(refused(run({mode, "in", output}),
                                output_refusal(output, " ERROR, CANNOT OPEN "), dir.file("in"),
                                "YWJj"))
                << mode << " " << output;
        }
    }
    EXPECT_EQ(read_file(dir.file("locked")), "read only");
    // A missing parent folder must not be created on the way to the error.
    EXPECT_FALSE(file_exists(dir.file("nowhere")));
    // Windows refuses to delete a read-only file, so the attribute has to be cleared before the
    // scratch folder can be emptied.
    ASSERT_TRUE(::SetFileAttributesA(dir.file("locked").c_str(), FILE_ATTRIBUTE_NORMAL));
}

// The runs are not quiet, so they have console text to write but no handle to write it to. If a
// file of the run ended up in the place of a standard stream, that text would land in it, and the
// exact comparisons at the end would show it.
TEST_F(WindowsRuns, ARunWithoutStandardHandlesConvertsAndWritesNoConsoleTextToItsFiles) {
    const std::string bytes = random_bytes(5000, 54);
    write_file(dir.file("in.bin"), bytes);
    // The order matters: -e writes out.b64, which -d then reads.
    for (const char* mode : {"-e", "-d"}) {
        const bool encoding = std::string(mode) == "-e";
        const std::vector<std::string> arguments = {mode, encoding ? "in.bin" : "out.b64",
                                                    encoding ? "out.b64" : "back.bin"};
        PROCESS_INFORMATION started{};
        // Null for both handles means the child is started with neither a standard input nor a
        // standard output.
        ASSERT_TRUE(
            start_with_handles(quadrix_program, arguments, dir.path(), nullptr, nullptr, started));
        // Starts as a failure, so that a status left unset could not pass for success.
        DWORD status = 1;
        ASSERT_EQ(::WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
        ASSERT_TRUE(::GetExitCodeProcess(started.hProcess, &status));
        ::CloseHandle(started.hProcess);
        EXPECT_EQ(status, 0u) << mode;
    }
    EXPECT_EQ(read_file(dir.file("out.b64")), host_text(reference_encode(bytes)));
    EXPECT_EQ(read_file(dir.file("back.bin")), bytes);
}

TEST_F(WindowsRuns, AFolderIsNoInput) {
    make_folder(dir.file("folder"));
    for (const std::string input : {"folder", "folder\\", ".", "..\\"}) {
        const RunResult result = run({"-e", input, "out"});
        EXPECT_EQ(result.status, 1) << input;
        // There is no "Initializing" line before the error: the input is opened before the output
        // is announced, which is also why no output file may exist afterwards.
        EXPECT_EQ(result.output, banner() + notice() + " ERROR, CANNOT OPEN " + input + "\n")
            << input;
        EXPECT_FALSE(file_exists(dir.file("out"))) << input;
    }
}

// Each program takes its own command line apart by its own platform's
// rules: quadrix.exe by the C runtime's (a quoted piece joins the text
// beside it, an empty pair of quotes is an empty argument), quadrix16.exe
// by the 16-bit ones (each quote ends a word, an empty pair gives nothing).
TEST_F(WindowsRuns, EachProgramSplitsItsCommandLineByItsOwnRules) {
    const std::string first = random_bytes(100, 55);
    const std::string joined = random_bytes(200, 56);
    write_file(dir.file("a"), first);
    write_file(dir.file("ab c"), joined);
    // a"b c": the name "ab c" to quadrix.exe, which asks for the output;
    // the names "a" and "b c" to quadrix16.exe.
    const std::wstring pieces = L" -e -q a\"b c\"";
    const RunResult runtime = run_with_wide_line(
        quadrix_program, wide_text(quadrix_program) + pieces, "o32\r\n", dir.path());
    EXPECT_EQ(runtime.status, 0);
    EXPECT_EQ(runtime.output, banner() + "\n\nEnter the output file name: ");
    EXPECT_EQ(read_file(dir.file("o32")), host_text(reference_encode(joined)));
    const RunResult own = run_with_wide_line(
        quadrix16_program, wide_text(quadrix16_program) + pieces, "o16\r\n", dir.path());
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.output, banner());
    EXPECT_EQ(read_file(dir.file("b c")), host_text(reference_encode(first)));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a", "ab c", "o32", "b c"}));

    // "": an empty argument, which quadrix.exe cannot process; nothing at
    // all to quadrix16.exe.
    const std::wstring empty = L" -e -q \"\" a out";
    const RunResult empty_refused = run_with_wide_line(
        quadrix_program, L"\"" + wide_text(quadrix_program) + L"\"" + empty, "\r\n", dir.path());
    EXPECT_EQ(empty_refused.status, 98);
    EXPECT_EQ(empty_refused.output,
              banner() + "\n\n Error in options/arguements, cannot process .\n" + help_pages());
    EXPECT_FALSE(file_exists(dir.file("out")));
    const RunResult taken = run_with_wide_line(
        quadrix16_program, L"\"" + wide_text(quadrix16_program) + L"\"" + empty, "", dir.path());
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(taken.output, banner());
    EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(first)));
}

// Unicode names. Each of these was once passed through the ANSI code page,
// which maps what it cannot hold to a look-alike or to "?".
const std::string full_width_b = "\uFF42";             // ｂ
const std::string full_width_dash_e = "\uFF0D\uFF45";  // －ｅ
// If it were mapped to the ASCII backslash, it would turn part of a file name into a path
// separator.
const std::string full_width_backslash = "\uFF3C";     // ＼
// Three bytes in UTF-8 but one UTF-16 unit, which lets the limit test tell a count of bytes from a
// count of characters.
const std::string cjk = "\u65E5";                      // 日
const std::string emoji = "\U0001F600";                // a smiling face, two UTF-16 units
const std::string e_acute = "\u00E9";                  // é
// The upper-case partner of `e_acute`, for names that differ in the case of a letter outside
// ASCII.
const std::string capital_e_acute = "\u00C9";          // É

// A run whose answers come through a pipe, written and closed before it
// starts; standard output is a file.
RunResult run_with_piped_answers(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& typed, const std::string& folder) {
    // The captured output is kept outside `folder`, because tests compare the complete list of
    // names found there.
    ScratchDir io;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    RunResult result;
    // The answers are written before any reader exists, so they must fit in this 64 KiB buffer or
    // the write would block for good. Both ends start out inheritable; the write end then loses
    // that, since a child holding a copy of it would never see the end of its input.
    if (!::CreatePipe(&read_end, &write_end, &inherited, 64 * 1024)) {
        ADD_FAILURE() << "cannot make a pipe";
        return result;
    }
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(write_end, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr));
    EXPECT_EQ(written, typed.size());
    ::CloseHandle(write_end);
    // Opened through the wide function and marked inheritable, so that the child can use it as
    // standard output; CREATE_ALWAYS makes it start empty.
    const HANDLE out =
        ::CreateFileW(wide_text(io.file("stdout")).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION started{};
    // If the file or the process cannot be had, `result.status` keeps its initial value, and the
    // handles below are still closed.
    if (out != INVALID_HANDLE_VALUE &&
        start_with_handles(program, arguments, folder, read_end, out, started)) {
        DWORD status = 0;
        if (::WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            ::GetExitCodeProcess(started.hProcess, &status)) {
            result.status = static_cast<int>(status);
        }
        ::CloseHandle(started.hProcess);
    }
    ::CloseHandle(read_end);
    if (out != INVALID_HANDLE_VALUE) {
        ::CloseHandle(out);
    }
    // Read after the process has ended and the handle here is closed, so the text is complete. The
    // raw bytes are kept beside a copy with LF line ends, which the expected texts use.
    result.raw_output = read_file(io.file("stdout"));
    result.output = lines_of_host_text(result.raw_output);
    return result;
}

// Names are held in UTF-8 and are relative to the scratch folder.
struct UnicodeNameCase {
    const char* label;
    std::string input;
    std::string output;
};

// Each test here runs once for each program in the list at the end of the file; GetParam() gives
// the path of the program under test.
class UnicodeNames : public ::testing::TestWithParam<std::string> {
  protected:
    RunResult run(const std::vector<std::string>& arguments, const std::string& typed = "") {
        return run_program(GetParam(), arguments, typed, dir.path());
    }
    ScratchDir dir;
};

// Names in full width, CJK, an emoji and accented letters go to their own
// files both ways, and the console names them in UTF-8 as given.
TEST_P(UnicodeNames, CommandLineNamesAreTheFilesTheyName) {
    const std::vector<UnicodeNameCase> cases = {
        {"full width", full_width_b + ".txt", full_width_b + ".b64"},
        {"CJK", cjk + ".txt", cjk + cjk + ".b64"},
        {"emoji", emoji + ".txt", "out-" + emoji + ".b64"},
        {"accented", e_acute + ".txt", "out-" + e_acute + ".b64"},
        {"mixed", "a" + e_acute + cjk + emoji + full_width_b, "b" + emoji + e_acute},
    };
    // 3000 bytes pass two progress steps, 1026 and 2052, and stop short of the third at 3078.
    const std::string bytes = random_bytes(3000, 71);
    for (const UnicodeNameCase& c : cases) {
        write_unicode_file(dir.file(c.input), bytes);
        const RunResult encoded = run({"-e", c.input, c.output});
        EXPECT_EQ(encoded.status, 0) << c.label;
        EXPECT_EQ(encoded.output, plain_run(c.output, bytes.size(), {1026, 2052})) << c.label;
        EXPECT_EQ(read_unicode_file(dir.file(c.output)), host_text(reference_encode(bytes)))
            << c.label;
        const std::string back = "back-" + c.input;
        const RunResult decoded = run({"-d", "-q", c.output, back});
        EXPECT_EQ(decoded.status, 0) << c.label;
        EXPECT_EQ(read_unicode_file(dir.file(back)), bytes) << c.label;
        // Checking the whole folder catches a name that was altered on the way: it would appear as
        // an extra entry even if the contents were right.
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{c.input, c.output, back}))
            << c.label;
        // The folder is emptied so that the comparison above holds for the next case too. The
        // names go through `unicode_path`, because a path made from a plain narrow string would be
        // read in the ANSI code page on Windows.
        for (const std::string& name : names_in(dir.path())) {
            std::filesystem::remove(unicode_path(dir.file(name)));
        }
    }
}

// The ASCII file is the bait: if U+FF42 were reduced to "b", the run would overwrite b.txt.
TEST_P(UnicodeNames, AFullWidthLetterIsNotItsAsciiLookAlike) {
    write_unicode_file(dir.file("src.txt"), "new");
    write_unicode_file(dir.file("b.txt"), "precious");
    const std::string look_alike = full_width_b + ".txt";
    const RunResult result = run({"-e", "-q", "src.txt", look_alike});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner());
    EXPECT_EQ(read_unicode_file(dir.file("b.txt")), "precious");
    EXPECT_EQ(read_unicode_file(dir.file(look_alike)), "bmV3");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"src.txt", "b.txt", look_alike}));
}

TEST_P(UnicodeNames, AFullWidthDashIsNoOptionPrefix) {
    write_unicode_file(dir.file(full_width_dash_e), "abc");
    // As the first name after real options it is a plain input file. The wrong reading, a second
    // -e, would leave just one name on the line.
    const RunResult taken = run({"-e", "-q", full_width_dash_e, "o.b64"});
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(read_unicode_file(dir.file("o.b64")), "YWJj");

    // Before two names it is the first of three, not the encode letter.
    const RunResult three = run({full_width_dash_e, "src.txt", "o.b64"}, "\r\n");
    EXPECT_EQ(three.status, 98);
    // The third name is the one reported, which shows that the full-width argument was counted as
    // the first.
    EXPECT_EQ(three.output, banner() +
                                "\n\n Error in options/arguements, more than 2 file names\n"
                                " given.  Cannot process o.b64.\n" +
                                help_pages());
}

TEST_P(UnicodeNames, AFullWidthBackslashStaysInTheFolder) {
    write_unicode_file(dir.file("src.txt"), "abc");
    // Named after the scratch folder, so that no earlier run left such a
    // file in the parent folder or at the drive's root.
    const std::string leaf = dir.path().substr(dir.path().find_last_of('/') + 1) + ".b64";
    // With ASCII backslashes this would read "\..\" and the leaf, a path that leaves the folder.
    // Taken as it is, the whole string is a single file name.
    const std::string name = full_width_backslash + ".." + full_width_backslash + leaf;
    const RunResult result = run({"-e", "-q", "src.txt", name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_unicode_file(dir.file(name)), "YWJj");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"src.txt", name}));
    // The two places an altered name could reach are checked: the parent folder, and the root of
    // the drive, whose letter and colon are the first two characters of the path.
    const std::string parent = dir.path().substr(0, dir.path().find_last_of('/'));
    EXPECT_FALSE(unicode_file_exists(parent + "/" + leaf));
    EXPECT_FALSE(unicode_file_exists(dir.path().substr(0, 2) + "/" + leaf)) << "the drive's root";
}

TEST_P(UnicodeNames, AMissingInputIsNamedAsGiven) {
    for (const std::string& name : {cjk + ".txt", emoji + ".txt", e_acute + ".b64"}) {
        const RunResult result = run({"-d", "-q", name, "out"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.output, banner() + " ERROR, CANNOT OPEN " + name + "\n") << name;
    }
    // No output may be left behind either, since the input failed to open.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_P(UnicodeNames, TheOutputNameIsMadeFromAUnicodeInputName) {
    // The new ending replaces everything from the first dot, so ".tar.gz" goes as a whole. Without
    // a dot the ending is added directly, with no dot put in.
    const std::vector<std::pair<std::string, std::string>> made = {
        {cjk + cjk + ".tar.gz", cjk + cjk + ".b64"},
        {emoji + e_acute + ".txt", emoji + e_acute + ".b64"},
        {full_width_b, full_width_b + "b64"},  // no "." at all
    };
    for (const auto& [input, output] : made) {
        write_unicode_file(dir.file(input), "abc");
        const RunResult result = run({"-e", "-tb64", input});
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(result.output, plain_run(output, 3)) << input;
        EXPECT_EQ(read_unicode_file(dir.file(output)), "YWJj") << input;
    }
}

TEST_P(UnicodeNames, TheInputInAnotherLetterCaseIsRefusedAndLeftAlone) {
    const std::string precious = reference_encode(random_bytes(500, 72));
    const std::string input = "d" + e_acute + "j" + e_acute + ".txt";
    write_unicode_file(dir.file(input), precious);
    for (const std::string& output : {"D" + capital_e_acute + "J" + capital_e_acute + ".TXT",
                                      "d" + capital_e_acute + "j" + e_acute + ".txt"}) {
        for (const char* mode : {"-e", "-d"}) {
            const RunResult result = run({mode, input, output});
            EXPECT_EQ(result.status, 1) << mode << " " << output;
            EXPECT_EQ(result.output, banner() + notice() + initializing(output) +
                                         " ERROR, CANNOT OVERWRITE INPUT FILE " + output + "\n")
                << mode << " " << output;
            EXPECT_EQ(read_unicode_file(dir.file(input)), precious) << mode << " " << output;
        }
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{input}));
}

// The limit of 127 counts the UTF-8 bytes, as on Linux: 42 CJK characters
// and an ASCII letter are 127 bytes, 43 CJK characters are 129.
TEST_P(UnicodeNames, TheLimitCountsUtf8Bytes) {
    std::string longest;
    for (int i = 0; i < 42; ++i) {
        longest += cjk;
    }
    longest += "x";
    ASSERT_EQ(longest.size(), 127u);
    write_unicode_file(dir.file("in"), "abc");
    const RunResult taken = run({"-e", "-q", "in", longest});
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(read_unicode_file(dir.file(longest)), "YWJj");

    const std::string over = longest.substr(0, 126) + cjk;
    const RunResult too_long = run({"-e", "-q", "in", over}, "\r\n");
    EXPECT_EQ(too_long.status, 98);
    EXPECT_EQ(too_long.output, banner() + "\n\n Error in options/arguements, cannot process " +
                                   over + ".\n" + help_pages());

    const RunResult typed = run({"-e", "-q", "in"}, over + "\r\n");
    EXPECT_EQ(typed.status, 1);
    EXPECT_EQ(typed.output, banner() + "\n\nEnter the output file name: " +
                                " ERROR, CANNOT USE A FILE NAME OF MORE THAN 127 CHARACTERS\n");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in", longest}));
}

// Typed answers through a pipe are UTF-8 bytes, and so is the console text
// written to a file.
TEST_P(UnicodeNames, NamesTypedThroughAPipeAreUtf8) {
    const std::string bytes = random_bytes(100, 73);
    const std::string input = e_acute + cjk + ".bin";
    const std::string output = "out-" + e_acute + emoji + ".b64";
    write_unicode_file(dir.file(input), bytes);
    // The answers are the input name, the output name and "e" for encoding, each ended by CR LF.
    const RunResult result = run_with_piped_answers(
        GetParam(), {"-q"}, input + "\r\n" + output + "\r\ne\r\n", dir.path());
    EXPECT_EQ(result.status, 0);
    // -q leaves out the notice, the "Initializing" line and the counts, but not the questions.
    EXPECT_EQ(result.output,
              banner() + "\n\nEnter the input file name: " + "\n\nEnter the output file name: " +
                  "\n\n(D)ecode from or (E)ncode to MIME base 64: D\b");
    EXPECT_EQ(read_unicode_file(dir.file(output)), host_text(reference_encode(bytes)));

    // A name made from a typed one.
    const RunResult made =
        run_with_piped_answers(GetParam(), {"-d", "-tbin"}, output + "\n", dir.path());
    // This answer ended in a bare LF, so both kinds of line end are covered.
    EXPECT_EQ(made.status, 0);
    const std::string made_name = "out-" + e_acute + emoji + ".bin";
    // The count is of encoded characters without line ends: 99 of the 100 bytes make 132
    // characters and the last byte makes 2 more, 134 in all.
    EXPECT_EQ(made.output, banner() + notice() +
                               "\n\nEnter the input file name: " + initializing(made_name) +
                               count_line(0, '\r') + count_line(134, '\n'));
    EXPECT_EQ(read_unicode_file(dir.file(made_name)), bytes);
}

// Bytes that are not UTF-8 name no file: they are never mapped to a
// replacement character or read in a code page, even where a file of such
// a name exists. The console text written to a file stays UTF-8: each such
// byte is a U+FFFD there.
TEST_P(UnicodeNames, ATypedNameThatIsNotUtf8OpensNothing) {
    write_unicode_file(dir.file("\uFFFD.txt"), "replacement");
    write_unicode_file(dir.file("\u00FF.txt"), "latin-1");
    write_unicode_file(dir.file("\u00A0.txt"), "code page 437");
    const std::set<std::string> before = names_in(dir.path());
    const RunResult input =
        run_with_piped_answers(GetParam(), {"-e", "-q"}, "\xFF.txt\r\nout\r\n", dir.path());
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.output,
              banner() + "\n\nEnter the input file name: " + "\n\nEnter the output file name: " +
                  " ERROR, CANNOT OPEN \uFFFD.txt\n");

    const RunResult output =
        run_with_piped_answers(GetParam(), {"-e", "-q", "\uFFFD.txt"}, "o\xE9.b64\r\n", dir.path());
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.output,
              banner() + "\n\nEnter the output file name: " + " ERROR, CANNOT OPEN o\uFFFD.b64\n");
    EXPECT_EQ(names_in(dir.path()), before);
}

// A surrogate without its partner can be in a Windows command line, but
// not in UTF-8: such a name opens no file, though a file exists whose name
// has U+FFFD in its place. The console text names it with one U+FFFD for
// the surrogate, as UTF-8 has no form for it, in a file as in a pipe.
TEST_P(UnicodeNames, ALoneSurrogateOnTheCommandLineNamesNoFile) {
    write_unicode_file(dir.file("a\uFFFDb"), "replacement");
    write_unicode_file(dir.file("src"), "abc");
    const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L"b";
    for (const bool as_input : {true, false}) {
        const std::wstring line = L"\"" + wide_text(GetParam()) + L"\" -e -q " +
                                  (as_input ? lone + L" out" : L"src " + lone);
        const RunResult to_file = run_with_wide_line(GetParam(), line, "", dir.path());
        EXPECT_EQ(to_file.status, 1) << as_input;
        EXPECT_EQ(to_file.output, banner() + " ERROR, CANNOT OPEN a\uFFFDb\n") << as_input;
        Child child = start_with_wide_line(GetParam(), line, dir.path());
        const RunResult to_pipe = finish_program(child);
        EXPECT_EQ(to_pipe.status, 1) << as_input;
        EXPECT_EQ(to_pipe.raw_output, to_file.raw_output) << as_input;
    }
    EXPECT_EQ(read_unicode_file(dir.file("a\uFFFDb")), "replacement");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a\uFFFDb", "src"}));
}

// Several Windows tools begin a text with a byte-order mark (U+FEFF). One
// at the very start of answers through a pipe or from a file belongs to no
// name and is dropped; a second one, or bytes that only begin like it, are
// the name's own.
TEST_P(UnicodeNames, AByteOrderMarkBeforeTheAnswersIsDropped) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string bytes = random_bytes(100, 74);
    write_unicode_file(dir.file("src"), bytes);
    // U+FEC9 is EF BB 89: its first two bytes are the mark's.
    const std::string near_mark = "\uFEC9.txt";
    write_unicode_file(dir.file(near_mark), "abc");
    for (const bool piped : {true, false}) {
        const auto answer = [&](const std::vector<std::string>& arguments,
                                const std::string& typed) {
            return piped ? run_with_piped_answers(GetParam(), arguments, typed, dir.path())
                         : run(arguments, typed);
        };
        const RunResult both = answer({"-e", "-q"}, mark + "src\r\nout.b64\r\n");
        EXPECT_EQ(both.status, 0) << piped;
        EXPECT_EQ(both.output,
                  banner() + "\n\nEnter the input file name: " + "\n\nEnter the output file name: ")
            << piped;
        EXPECT_EQ(read_unicode_file(dir.file("out.b64")), host_text(reference_encode(bytes)))
            << piped;

        const RunResult output = answer({"-d", "-q", "out.b64"}, mark + "back\r\n");
        EXPECT_EQ(output.status, 0) << piped;
        EXPECT_EQ(read_unicode_file(dir.file("back")), bytes) << piped;

        const RunResult second = answer({"-e", "-q"}, mark + mark + "src\r\nout2\r\n");
        EXPECT_EQ(second.status, 1) << piped;
        EXPECT_EQ(second.output,
                  banner() + "\n\nEnter the input file name: " +
                      "\n\nEnter the output file name: " + " ERROR, CANNOT OPEN \uFEFFsrc\n")
            << piped;

        const RunResult close_by = answer({"-e", "-q"}, near_mark + "\r\nnear.b64\r\n");
        EXPECT_EQ(close_by.status, 0) << piped;
        EXPECT_EQ(read_unicode_file(dir.file("near.b64")), "YWJj") << piped;
        EXPECT_EQ(names_in(dir.path()),
                  (std::set<std::string>{"src", near_mark, "out.b64", "back", "near.b64"}))
            << piped;
    }
}

// The last argument names each instance after its program, so a failure report shows which of them
// failed.
INSTANTIATE_TEST_SUITE_P(Programs, UnicodeNames, ::testing::ValuesIn(both_programs),
                         [](const auto& test_case) { return program_stem(test_case.param); });

}  // namespace
}  // namespace quadrix::test
