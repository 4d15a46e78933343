#include "platform/process_exit.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/stream.h"

// gcc's coverage run time, linked into a coverage build alone: it writes
// the counters of the whole program. Named only where that build calls it.
extern "C" void __gcov_dump();  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace quadrix {
namespace {

// Set by the build: 1 in preset coverage.
constexpr bool coverage_build = QUADRIX_COVERAGE == 1;

// std::_Exit runs no exit handlers, and the coverage run time writes its
// data in one: a coverage build writes it here.
void write_coverage() {
    if constexpr (coverage_build) {
        __gcov_dump();
    }
}

}  // namespace

void end_process(int status) {
    close_all_streams();
    console_give_back_input();
    // A run that ends before its files are checked against standard output
    // (help and licence pages, option errors, a name too long) opens none:
    // what it held goes out.
    console_end_hold();
    console_flush();
    write_coverage();
    std::_Exit(status);
}

}  // namespace quadrix
