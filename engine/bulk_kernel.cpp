#include "engine/bulk_kernel.h"

#include "platform/cpu_features.h"

namespace quadrix {

const BulkKernel* bulk_kernel = nullptr;

bool kernel_runs_here(const BulkKernel* kernel) {
    return kernel == &scalar_kernel ||
           (kernel != nullptr && kernel == avx2_kernel && cpu_runs_avx2());
}

void choose_bulk_kernel() {
    bulk_kernel = kernel_runs_here(avx2_kernel) ? avx2_kernel : &scalar_kernel;
}

}  // namespace quadrix
