#include <cstdio>

#include "front/program_kernel.h"
#include "platform/process_exit.h"

namespace quadrix {
namespace {

void say(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Ends the run before it has opened or printed anything: nothing of the
// console dialogue is written, so standard output stays empty.
[[noreturn]] void refuse() {
    say("\n");
    std::fflush(stderr);
    end_process(1);
}

}  // namespace

const BulkKernel* kernel_to_run(std::string_view name, std::string_view setting) {
    if (name == per_value_path_name) {
        return nullptr;
    }
    for (const BulkKernel* kernel : bulk_kernels) {
        if (name == kernel->name) {
            if (!kernel->runs_here()) {
                say(setting);
                say("=");
                say(name);
                say(": this CPU cannot run that kernel");
                refuse();
            }
            return kernel;
        }
    }
    say(setting);
    say("=");
    say(name);
    say(": no such kernel; the names are");
    for (const BulkKernel* kernel : bulk_kernels) {
        say(" ");
        say(kernel->name);
        say(",");
    }
    say(" and ");
    say(per_value_path_name);
    say(" for the per-value path alone");
    refuse();
}

}  // namespace quadrix
