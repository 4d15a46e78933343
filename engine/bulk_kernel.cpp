#include "engine/bulk_kernel.h"

#include "platform/cpu_features.h"

namespace quadrix {

namespace {

// Set by the build option QUADRIX_PORTABLE_KERNEL.
#ifdef QUADRIX_PORTABLE_KERNEL
constexpr bool portable_only = true;
#else
constexpr bool portable_only = false;
#endif

}  // namespace

const BulkKernel* bulk_kernel = nullptr;

bool kernel_runs_here(const BulkKernel* kernel) {
    return kernel == &scalar_kernel ||
           (kernel != nullptr && kernel == avx2_kernel && cpu_runs_avx2());
}

void choose_bulk_kernel() {
    bulk_kernel = !portable_only && kernel_runs_here(avx2_kernel) ? avx2_kernel : &scalar_kernel;
}

}  // namespace quadrix
