// Runs a program as a child process in a given folder, with given bytes on
// its standard input, and collects its standard output and exit status.
#pragma once

#include <string>
#include <vector>

namespace quadrix::test {

struct RunResult {
    int status = -1;     // exit status, or -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string output;  // everything written to standard output, "\n" line ends
    // The same bytes as written: on Windows with the CR LF line ends of text.
    std::string raw_output;
};

// `input` is fed through a file, so the child sees its end at once after it.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& folder);

}  // namespace quadrix::test
