#include <string_view>

#include "engine/kernel_registry.h"
#include "engine/run_state.h"
#include "front/run_driver.h"
#include "platform/process_exit.h"
#include "platform/process_start.h"
#if defined(_WIN32)
#include "platform/windows/command_line.h"
#endif

namespace {

// A build may fix the bulk kernel by its name (QUADRIX_FIXED_KERNEL, set by
// the build); the programs otherwise take the fastest this CPU runs.
#ifdef QUADRIX_FIXED_KERNEL
constexpr std::string_view fixed_kernel = QUADRIX_FIXED_KERNEL;
#else
constexpr std::string_view fixed_kernel;
#endif

const quadrix::BulkKernel* program_kernel() {
    return fixed_kernel.empty() ? quadrix::fastest_kernel() : quadrix::kernel_named(fixed_kernel);
}

}  // namespace

#if defined(_WIN32)
// Windows hands the command line over as UTF-16 (wmain, linked with
// -municode); the ANSI view would pass every name through a code page.
int wmain(int argc, wchar_t** argv) {
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    quadrix::end_process(
        quadrix::run_quadrix(state, argc, quadrix::utf8_arguments(argc, argv), program_kernel()));
}
#else
int main(int argc, char** argv) {
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    quadrix::end_process(quadrix::run_quadrix(state, argc, argv, program_kernel()));
}
#endif
