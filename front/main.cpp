#include "front/run_driver.h"
#include "engine/run_state.h"
#include "platform/process_exit.h"

int main(int argc, char** argv) {
    static quadrix::RunState state;
    quadrix::end_process(quadrix::run_quadrix(state, argc, argv));
}
