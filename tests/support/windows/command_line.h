// Starting a program on Windows: its command line, quoted the way the
// runtime's argument splitting takes it apart again. quadrix16.exe splits
// by its own rules, which give the same words back but for an empty one
// (no argument there) and backslashes right before a quote.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_program.h"

namespace quadrix::test {

// UTF-8 text (every string of the tests) as the UTF-16 that Windows takes;
// a test failure when it is not valid UTF-8.
std::wstring wide_text(const std::string& text);

// `program` and `arguments` as one command line: each word that is empty or
// holds a blank, a tab or a quote goes in quotes, with the backslashes
// before a quote (or the closing one) doubled and each quote escaped.
std::string command_line(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` in `folder` with the given standard input and output
// (both inheritable) and standard error (null: the test's own), its command
// line handed over as UTF-16. False when it cannot be started, as a test
// failure.
bool start_with_handles(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder, HANDLE input, HANDLE output,
                        PROCESS_INFORMATION& started, HANDLE error = nullptr);

// The same with the command line given as UTF-16, which may hold what UTF-8
// cannot (a lone surrogate).
bool start_with_wide_line(const std::wstring& program, std::wstring line,
                          const std::wstring& folder, HANDLE input, HANDLE output,
                          PROCESS_INFORMATION& started, HANDLE error = nullptr);

// run_program with the whole command line given as UTF-16, the program's
// name first, split by the program itself.
RunResult run_with_wide_line(const std::string& program, const std::wstring& line,
                             const std::string& input, const std::string& folder);

// start_program with the whole command line given as UTF-16: standard
// output on a pipe (of one page when `small_pipe`), standard input at its
// end at once.
Child start_with_wide_line(const std::string& program, const std::wstring& line,
                           const std::string& folder, bool small_pipe = false);

}  // namespace quadrix::test
