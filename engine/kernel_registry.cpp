#include "engine/kernel_registry.h"

namespace quadrix {

bool runs_everywhere() {
    return true;
}

bool runs_nowhere() {
    return false;
}

const BulkKernel* fastest_kernel() {
    for (const BulkKernel* kernel : bulk_kernels) {
        if (kernel->runs_here()) {
            return kernel;
        }
    }
    return nullptr;
}

}  // namespace quadrix
