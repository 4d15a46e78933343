#include "engine/run_state.h"
#include "front/run_driver.h"
#include "platform/process_exit.h"
#include "platform/process_start.h"

int main(int argc, char** argv) {
    quadrix::open_standard_descriptors();
    static quadrix::RunState state;
    quadrix::end_process(quadrix::run_quadrix(state, argc, argv));
}
