#include "engine/kernel_registry.h"

namespace quadrix {

bool runs_everywhere() {
    return true;
}

bool runs_nowhere() {
    return false;
}

std::string_view kernel_name(const BulkKernel* kernel) {
    return kernel == nullptr ? per_value_path_name : std::string_view(kernel->name);
}

const BulkKernel* fastest_kernel() {
    for (const BulkKernel* kernel : bulk_kernels) {
        if (kernel->runs_here()) {
            return kernel;
        }
    }
    return nullptr;
}

const BulkKernel* kernel_named(std::string_view name) {
    for (const BulkKernel* kernel : bulk_kernels) {
        if (name == kernel->name && kernel->runs_here()) {
            return kernel;
        }
    }
    return nullptr;
}

}  // namespace quadrix
