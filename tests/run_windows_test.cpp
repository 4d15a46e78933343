// What a Windows user sees that a Linux user does not: CR LF line ends in
// encoded files and on the console, names with a drive letter, and the same
// file reached by other spellings of its name. Built for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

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

namespace quadrix::test {
namespace {

// The scratch folder's path the way a Windows user types it: drive letter
// and backslashes.
std::string windows_path(const std::string& path) {
    std::string native = path;
    for (char& c : native) {
        c = c == '/' ? '\\' : c;
    }
    return native;
}

class WindowsRuns : public ::testing::Test {
  protected:
    RunResult run(const std::vector<std::string>& arguments, const std::string& typed = "") {
        return run_program(quadrix_program, arguments, typed, dir.path());
    }
    ScratchDir dir;
};

TEST_F(WindowsRuns, EncodedLinesEndInCrLfAndTheLastShortLineInNothing) {
    const std::string bytes = random_bytes(80, 51);  // a full line and 47 characters
    write_file(dir.file("in.bin"), bytes);
    ASSERT_EQ(run({"-e", "-q", "in.bin", "out.b64"}).status, 0);
    const std::string text = read_file(dir.file("out.b64"));
    const std::string lines = reference_encode(bytes);
    ASSERT_EQ(text.size(), 60u + 2u + 47u);
    EXPECT_EQ(text, lines.substr(0, 60) + "\r\n" + lines.substr(61));

    // A whole number of lines: the last one ends in CR LF too.
    write_file(dir.file("in.bin"), random_bytes(90, 51));
    ASSERT_EQ(run({"-e", "-q", "in.bin", "out.b64"}).status, 0);
    const std::string two_lines = reference_encode(random_bytes(90, 51));
    EXPECT_EQ(read_file(dir.file("out.b64")),
              two_lines.substr(0, 60) + "\r\n" + two_lines.substr(61, 60) + "\r\n");

    // And the CR LF text decodes back to the bytes, in both programs.
    for (const std::string& program : both_programs) {
        ASSERT_EQ(run_program(program, {"-d", "-q", "out.b64", "back.bin"}, "", dir.path()).status,
                  0);
        EXPECT_EQ(read_file(dir.file("back.bin")), random_bytes(90, 51)) << program_label(program);
    }
}

TEST_F(WindowsRuns, ConsoleLinesEndInCrLfWhileCarriageReturnAndBackspaceStaySingle) {
    write_file(dir.file("data.txt"), "YWJj");
    const RunResult result = run({}, "data.txt\r\nout\r\n\r\n");
    EXPECT_EQ(result.status, 0);
    const std::string title = banner().substr(0, banner().size() - 1);
    const std::string expected =
        title + "\r\n" + "\r\n\r\n\r\n\r\n\r\n" +
        "(-l (or L) option displays license information.)\r\n" +
        "\r\n\r\nEnter the input file name: " + "\r\n\r\nEnter the output file name: " +
        "\r\n\r\n(D)ecode from or (E)ncode to MIME base 64: D\b" + "\r\n\r\nInitializing out\r\n" +
        "        0 characters converted.\r" + "        4 characters converted.\r\n";
    EXPECT_EQ(result.raw_output, expected);
    EXPECT_EQ(read_file(dir.file("out")), "abc") << "an answer ended by CR LF is the default";
}

TEST_F(WindowsRuns, NamesWithADriveLetterAreNamesOnTheCommandLine) {
    const std::string bytes = random_bytes(1000, 52);
    write_file(dir.file("in.bin"), bytes);
    const std::string input = windows_path(dir.file("in.bin"));
    const std::string output = windows_path(dir.file("out.b64"));
    ASSERT_EQ(input[1], ':') << input;
    const RunResult encoded = run({"-e", input, output});
    EXPECT_EQ(encoded.status, 0);
    EXPECT_EQ(encoded.output, plain_run(output, bytes.size()));
    EXPECT_EQ(read_file(dir.file("out.b64")), host_text(reference_encode(bytes)));

    // -t makes the output name from a drive-letter name as from any other.
    const RunResult made = run({"-d", "-q", "-tbin", output});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(read_file(dir.file("out.bin")), bytes);

    // Typed at the prompt, such a name is taken as it is, too.
    const RunResult typed = run({"-d", "-q"}, output + "\r\n" + input + ".2\r\n");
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
    const RunResult refused = run({"-e", "-q", over, "out"}, "\r\n");
    EXPECT_EQ(refused.status, 98);
    EXPECT_EQ(refused.output, banner() + "\n\n Error in options/arguements, cannot process " +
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
    EXPECT_TRUE(read_file(dir.file("data.txt")) == precious);
}

TEST_F(WindowsRuns, OutputsThatCannotBeCreatedLeaveTheInputAlone) {
    make_folder(dir.file("folder"));
    write_file(dir.file("locked"), "read only");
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
    EXPECT_FALSE(file_exists(dir.file("nowhere")));
    ASSERT_TRUE(::SetFileAttributesA(dir.file("locked").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(WindowsRuns, ARunWithoutStandardHandlesConvertsAndWritesNoConsoleTextToItsFiles) {
    const std::string bytes = random_bytes(5000, 54);
    write_file(dir.file("in.bin"), bytes);
    for (const char* mode : {"-e", "-d"}) {
        const bool encoding = std::string(mode) == "-e";
        const std::vector<std::string> arguments = {mode, encoding ? "in.bin" : "out.b64",
                                                    encoding ? "out.b64" : "back.bin"};
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(
            start_with_handles(quadrix_program, arguments, dir.path(), nullptr, nullptr, started));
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
        EXPECT_EQ(result.output, banner() + notice() + " ERROR, CANNOT OPEN " + input + "\n")
            << input;
        EXPECT_FALSE(file_exists(dir.file("out"))) << input;
    }
}

}  // namespace
}  // namespace quadrix::test
