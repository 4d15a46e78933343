// The standard streams of a Windows run that are not a console: standard
// output redirected into a file of the run, standard input shared with
// whoever reads it next, and the NUL device named as both files. Built for
// Windows only (the POSIX side is in run_streams_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/expected_console.h"
#include "support/host.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/scratch.h"
#include "support/windows/command_line.h"

namespace quadrix::test {
namespace {

SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Runs `program` with its whole command line `line` (its name first, split
// by the program itself) and the given standard handles; its exit status.
int run_line(const std::string& program, const std::wstring& line, const std::string& folder,
             HANDLE input, HANDLE output, HANDLE error = nullptr) {
    PROCESS_INFORMATION started{};
    if (!start_with_wide_line(wide_text(program), line, wide_text(folder), input, output, started,
                              error)) {
        return -1;
    }
    DWORD status = 0;
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::GetExitCodeProcess(started.hProcess, &status);
    ::CloseHandle(started.hProcess);
    return static_cast<int>(status);
}

// Runs `program` (quadrix unless told) with `arguments` and the given
// standard handles.
int run_with(const std::vector<std::string>& arguments, const std::string& folder, HANDLE input,
             HANDLE output, HANDLE error = nullptr, const std::string& program = quadrix_program) {
    return run_line(program, wide_text(command_line(program, arguments)), folder, input, output,
                    error);
}

HANDLE open_inherited(const std::string& path, DWORD access, DWORD disposition) {
    return ::CreateFileA(path.c_str(), access, shared, &inherited, disposition, 0, nullptr);
}

std::string read_rest(HANDLE from) {
    std::string rest;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        rest.append(chunk, got);
    }
    return rest;
}

TEST(WindowsStreams, ConsoleRedirectedIntoAFileOfTheRunIsRefused) {
    for (const char* redirect : {"bin", "out"}) {
        ScratchDir dir;
        const std::string precious = random_bytes(5000, 61);
        write_file(dir.file("bin"), precious);
        write_file(dir.file("out"), "old");
        const HANDLE null = open_inherited("NUL", GENERIC_READ, OPEN_EXISTING);
        const HANDLE output = open_inherited(dir.file(redirect), FILE_APPEND_DATA, OPEN_EXISTING);
        ASSERT_NE(output, INVALID_HANDLE_VALUE);
        EXPECT_EQ(run_with({"-e", "bin", "out"}, dir.path(), null, output), 1) << redirect;
        ::CloseHandle(output);
        ::CloseHandle(null);
        EXPECT_EQ(read_file(dir.file("bin")), precious) << redirect;
        EXPECT_EQ(read_file(dir.file("out")), "old") << redirect;
    }
}

// A run that ends before its files are opened (a name over the limit, an
// option error, the help pages) sends its text to standard error when
// standard output is appended to a file that a name it stored, or any word
// of its command line that would be a name, leads to: the file is never
// written. Both programs, each with its own split of the command line.
TEST(WindowsStreams, AnEarlyEndWritesNothingIntoTheInput) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string typed;
        const char* redirect;  // the file standard output is appended to
        int status;
        std::string said;  // on standard error
    };
    const std::string long_name(126, 'n');
    const std::string too_long = " ERROR, CANNOT USE A FILE NAME OF MORE THAN 127 CHARACTERS\n";
    const std::string bad_x =
        banner() + "\n\n Error in options/arguements, cannot process -x.\n" + help_pages();
    const std::vector<Case> cases = {
        {"typed output over the limit",
         {"-e", "bin"},
         std::string(200, 'x') + "\r\n",
         "bin",
         1,
         banner() + notice() + "\n\nEnter the output file name: " + too_long},
        {"made output over the limit",
         {"-e", "-tb64", long_name},
         "",
         long_name.c_str(),
         1,
         banner() + notice() + too_long},
        {"option error", {"-e", "bin", "-x"}, "", "bin", 98, bad_x},
        {"option error before the names", {"-e", "-x", "bin", "out"}, "", "bin", 98, bad_x},
        {"option error between the names", {"bin", "-x", "out"}, "", "out", 98, bad_x},
        {"help before the name", {"-h", "bin"}, "", "bin", 99, banner() + help_pages()},
    };
    struct Run {
        std::string label;
        std::string program;
        std::wstring line;
        const Case* c;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        for (const std::string& program : both_programs) {
            runs.push_back({program_stem(program) + ": " + c.label, program,
                            wide_text(command_line(program, c.arguments)), &c});
        }
    }
    // -x"bin" is the words -x and bin to quadrix16.exe, which ends each
    // word at a quote (one word, -xbin, to quadrix.exe, naming no file).
    const Case split = {"its own split", {}, "", "bin", 98, bad_x};
    runs.push_back({"quadrix16: its own split", quadrix16_program,
                    L"\"" + wide_text(quadrix16_program) + L"\" -x\"bin\"", &split});
    const std::string precious = random_bytes(3000, 64);
    for (const Run& run : runs) {
        const Case& c = *run.c;
        ScratchDir dir;
        write_file(dir.file("bin"), precious);
        write_file(dir.file(long_name), precious);
        write_file(dir.file("out"), "old");
        write_file(dir.file("typed"), c.typed);
        const std::string before = read_file(dir.file(c.redirect));
        const HANDLE typed = open_inherited(dir.file("typed"), GENERIC_READ, OPEN_EXISTING);
        const HANDLE output = open_inherited(dir.file(c.redirect), FILE_APPEND_DATA, OPEN_EXISTING);
        const HANDLE error = open_inherited(dir.file("error"), GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(output, INVALID_HANDLE_VALUE);
        EXPECT_EQ(run_line(run.program, run.line, dir.path(), typed, output, error), c.status)
            << run.label;
        ::CloseHandle(error);
        ::CloseHandle(output);
        ::CloseHandle(typed);
        EXPECT_EQ(read_file(dir.file(c.redirect)), before) << run.label;
        EXPECT_EQ(read_file(dir.file("bin")), precious) << run.label;
        EXPECT_EQ(lines_of_host_text(read_file(dir.file("error"))), c.said) << run.label;
    }
}

// After the run the answers it did not take are still there to be read,
// from a file (the run sets its position back) and from a pipe (the run
// reads no further than the answers).
TEST(WindowsStreams, StandardInputKeepsWhatTheConsoleDidNotTake) {
    const std::string answers = "in\r\nout\r\ne\r\n";
    const std::string rest = "NEXT\r\nlast\r\n";
    ScratchDir dir;
    const std::string data = random_bytes(1000, 62);
    write_file(dir.file("in"), data);
    write_file(dir.file("answers"), answers + rest);
    const HANDLE null = open_inherited("NUL", GENERIC_WRITE, OPEN_EXISTING);

    const HANDLE file = open_inherited(dir.file("answers"), GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(run_with({"-q"}, dir.path(), file, null), 0);
    EXPECT_EQ(read_rest(file), rest) << "from a file";
    ::CloseHandle(file);
    EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(data)));

    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inherited, 64 * 1024));
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    const std::string fed = answers + rest;
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(write_end, fed.data(), static_cast<DWORD>(fed.size()), &written, nullptr));
    ::CloseHandle(write_end);
    EXPECT_EQ(run_with({"-q"}, dir.path(), read_end, null), 0);
    EXPECT_EQ(read_rest(read_end), rest) << "from a pipe";
    ::CloseHandle(read_end);
    ::CloseHandle(null);
}

// Standard input a file on disk that is named as the input: the data is
// what follows the answers, not the file from its start again.
TEST(WindowsStreams, InputThatIsStandardInputsFileIsReadAfterTheAnswers) {
    const std::string payload = random_bytes(100000, 63);
    for (const char* mode : {"e", "d"}) {
        ScratchDir dir;
        const bool encoding = std::string(mode) == "e";
        write_file(dir.file("fed"), std::string("FED\r\nout\r\n") + mode + "\r\n" +
                                        (encoding ? payload : reference_encode(payload)));
        const HANDLE file = open_inherited(dir.file("fed"), GENERIC_READ, OPEN_EXISTING);
        const HANDLE null = open_inherited("NUL", GENERIC_WRITE, OPEN_EXISTING);
        EXPECT_EQ(run_with({"-q"}, dir.path(), file, null), 0) << mode;
        EXPECT_EQ(read_rest(file), "") << mode << ": the run read its input to the end";
        ::CloseHandle(null);
        ::CloseHandle(file);
        EXPECT_EQ(read_file(dir.file("out")),
                  encoding ? host_text(reference_encode(payload)) : payload)
            << mode;
    }
}

LONGLONG position_of(HANDLE file) {
    LARGE_INTEGER at{};
    ::SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT);
    return at.QuadPart;
}

// Standard input a file named as the input, with no answer taken from it:
// the input is read whole from its start, and the handle's position stays
// where another left it (after a list's first line, past a header).
TEST(WindowsStreams, StandardInputsFileWithNoAnswersTakenIsReadWholeAndLeftWhereItWas) {
    struct Case {
        const char* mode;
        std::string file;  // what the input holds
        LONGLONG at;       // where standard input's position is
        std::string converted;
    };
    const std::string list = "a-list\r\nf1\r\n";
    const std::string data = random_bytes(1000, 65);
    const std::vector<Case> cases = {
        {"-e", list, 8, host_text(reference_encode(list))},
        {"-e", data, 500, host_text(reference_encode(data))},
        {"-d", host_text(reference_encode(data)), 500, data},
    };
    for (const std::string& program : both_programs) {
        for (const Case& c : cases) {
            const std::string label =
                program_name(program) + " " + c.mode + " at " + std::to_string(c.at);
            ScratchDir dir;
            write_file(dir.file("in"), c.file);
            const HANDLE input = open_inherited(dir.file("in"), GENERIC_READ, OPEN_EXISTING);
            const HANDLE null = open_inherited("NUL", GENERIC_WRITE, OPEN_EXISTING);
            LARGE_INTEGER at{};
            at.QuadPart = c.at;
            ASSERT_TRUE(::SetFilePointerEx(input, at, nullptr, FILE_BEGIN));
            EXPECT_EQ(
                run_with({"-q", c.mode, "in", "o"}, dir.path(), input, null, nullptr, program), 0)
                << label;
            EXPECT_EQ(position_of(input), c.at) << label;
            ::CloseHandle(null);
            ::CloseHandle(input);
            EXPECT_EQ(read_file(dir.file("o")), c.converted) << label;
        }
    }
}

// Standard input the input's file opened for writing only (appended to, as
// a shell's 0>> or a Windows parent gives it): no answer can come from it,
// and the input is read by its name, whole.
TEST(WindowsStreams, StandardInputWrittenOnlyLeavesTheInputToItsName) {
    const std::string data = random_bytes(3000, 66);
    for (const std::string& program : both_programs) {
        for (const DWORD access : {DWORD{FILE_APPEND_DATA}, DWORD{GENERIC_WRITE}}) {
            const std::string label = program_name(program) + " access " + std::to_string(access);
            ScratchDir dir;
            write_file(dir.file("src.txt"), data);
            const HANDLE input = open_inherited(dir.file("src.txt"), access, OPEN_EXISTING);
            const HANDLE null = open_inherited("NUL", GENERIC_WRITE, OPEN_EXISTING);
            ASSERT_NE(input, INVALID_HANDLE_VALUE) << label;
            EXPECT_EQ(run_with({"-e", "-q", "src.txt", "o.b64"}, dir.path(), input, null, nullptr,
                               program),
                      0)
                << label;
            ::CloseHandle(null);
            ::CloseHandle(input);
            EXPECT_EQ(read_file(dir.file("o.b64")), host_text(reference_encode(data))) << label;
            EXPECT_EQ(read_file(dir.file("src.txt")), data) << label;
        }
    }
}

TEST(WindowsStreams, NulNamedAsBothFilesPasses) {
    ScratchDir dir;
    for (const char* mode : {"-e", "-d"}) {
        const HANDLE null = open_inherited("NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        EXPECT_EQ(run_with({"-q", mode, "NUL", "NUL"}, dir.path(), null, null), 0) << mode;
        ::CloseHandle(null);
    }
}

}  // namespace
}  // namespace quadrix::test
