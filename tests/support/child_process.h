// Runs a program as a child process whose standard output the test reads
// through a pipe while the child runs, so that a test can act at a known
// point of the run: send a signal, close the pipe, or just wait.
#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace quadrix::test {

struct ChildOptions {
    // Largest file the child may write (RLIMIT_FSIZE); 0 for no limit. A
    // write past it fails with EFBIG, as on a disk that has filled. POSIX
    // only: Windows has no such limit.
    std::uint64_t file_size_limit = 0;
    // Standard output's pipe holds one page only, so a child that writes
    // more than that, unread, waits inside its write.
    bool small_pipe = false;
    bool ignore_sigpipe = false;  // POSIX; Windows has no SIGPIPE
    // Descriptors closed just before the program starts, as a parent may
    // leave standard input, output or error closed.
    std::vector<int> closed_descriptors;
    // Runs the program as the unprivileged user and group 65534 (nobody).
    bool unprivileged = false;
    // Standard input from this descriptor instead of the null device.
    int standard_input = -1;
    // Standard output to this descriptor (a terminal, say) instead of the
    // pipe; the child's `output` is then not read.
    int standard_output = -1;
};

// Whether a child can be made to run `program` as user 65534 here: it can
// when the tests run as root outside a user namespace that lacks that user,
// and the program is where that user may run it (not below a folder only
// its owner may enter, as a private temporary folder is).
bool can_run_unprivileged(const std::string& program);

struct Child {
#if defined(_WIN32)
    void* process = nullptr;  // the child's process HANDLE
    void* output = nullptr;   // read end of the child's standard output
#else
    pid_t pid = -1;
    int output = -1;  // read end of the child's standard output
#endif
    std::string seen;  // standard output read so far
};

// Starts `program` in `folder` with standard input at its end at once.
Child start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const ChildOptions& options = {});

// Reads one chunk of standard output into `seen`; false at its end.
bool read_some(Child& child);

// Reads standard output until `count` carriage returns have been seen.
// False when the output ended first.
bool read_until_returns(Child& child, int count);

// Closes the test's end of the standard output pipe.
void close_output(Child& child);

// Reads what is left of standard output (unless closed), waits for the end
// of the child and tells how it ended.
RunResult finish_program(Child& child);

}  // namespace quadrix::test
