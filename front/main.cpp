#include "engine/run_state.h"
#include "front/program_kernel.h"
#include "front/run_driver.h"
#include "platform/process_exit.h"
#include "platform/process_start.h"
#if defined(_WIN32)
#include "platform/windows/command_line.h"
#endif

#if defined(_WIN32)
// Windows hands the command line over as UTF-16 (wmain, linked with
// -municode); the ANSI view would pass every name through a code page.
int wmain(int argc, wchar_t** argv) {
    // The kernel first: a build that cannot take the one it is told to
    // ends before it opens anything.
    const quadrix::BulkKernel* const kernel = quadrix::program_kernel();
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    char** const arguments = quadrix::utf8_arguments(argc, argv);
    quadrix::end_process(quadrix::run_quadrix(state, argc, arguments, kernel));
}
#else
int main(int argc, char** argv) {
    // The kernel first: a build that cannot take the one it is told to
    // ends before it opens anything.
    const quadrix::BulkKernel* const kernel = quadrix::program_kernel();
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    quadrix::end_process(quadrix::run_quadrix(state, argc, argv, kernel));
}
#endif
