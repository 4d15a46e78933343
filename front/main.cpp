#include "engine/run_state.h"
#include "front/program_kernel.h"
#include "front/run_driver.h"
#include "platform/process_exit.h"
#include "platform/process_start.h"

int main(int argc, char** argv) {
    // The kernel first: a build that cannot take the one it is told to
    // ends before it opens anything.
    const quadrix::BulkKernel* const kernel = quadrix::program_kernel();
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    quadrix::end_process(quadrix::run_quadrix(state, argc, argv, kernel));
}
