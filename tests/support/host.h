// What differs between the hosts the tests run on: the host's own faulty
// files, links, and the line ends of text it writes.
#pragma once

#include <cstdint>
#include <string>

#include "support/scratch.h"

namespace quadrix::test {

// Names of real faulty files, to be given to a program run in `dir` (or
// opened in-process under dir.file(...) when relative): on POSIX, links made
// in `dir` to /dev/full, /proc/self/mem and /dev/null; on Windows under wine,
// those devices of the Linux host through wine's Z: drive.
struct FaultNames {
    std::string full;        // every write fails: the disk is full
    std::string unreadable;  // opens, but every read fails
    std::string null;        // takes every write, keeps nothing
};
FaultNames make_fault_names(const ScratchDir& dir);

// The path at which a test process opens `name` of FaultNames.
std::string fault_path(const ScratchDir& dir, const std::string& name);

// What a test may need that only a POSIX host gives it.
enum class PosixOnly {
    // Symbolic links: wine cannot make them (its CreateSymbolicLink makes
    // nothing), and on Windows they need a privilege.
    symbolic_links,
    // A file size limit (RLIMIT_FSIZE) that fills the "disk" part way.
    file_size_limit,
};

// Why this host lacks `need`, for GTEST_SKIP; null where it has it.
const char* missing_here(PosixOnly need);

void make_folder(const std::string& path);
void make_hard_link(const std::string& target, const std::string& link);
// A file of `size` zero bytes that takes no room on disk where the host allows.
void make_sparse_file(const std::string& path, std::uint64_t size);

// `lines` ("\n" line ends) as the host's text streams write it: unchanged on
// POSIX, each "\n" as CR LF on Windows.
std::string host_text(const std::string& lines);

// The reverse of host_text, for what a program wrote as text: on Windows
// every line feed must come right after a carriage return (a test failure
// otherwise) and each such pair becomes "\n". As host_text is one to one,
// comparing the result with an expected text is comparing the bytes
// written with host_text of it, byte for byte.
std::string lines_of_host_text(const std::string& text);

}  // namespace quadrix::test
