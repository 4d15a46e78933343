// The programs fixed to one kernel, for benchmarks: the build sets
// QUADRIX_FIXED_KERNEL to the address of a kernel of bulk_kernels, or to
// nullptr for the per-value path alone (CMake's QUADRIX_FIXED_KERNEL,
// checked when the build is configured by compiling this file).
#include <algorithm>
#include <iterator>

#include "front/program_kernel.h"

namespace quadrix {
namespace {

constexpr const BulkKernel* fixed_kernel = QUADRIX_FIXED_KERNEL;

// The per-value path (null), or a kernel of bulk_kernels.
constexpr bool per_value_or_listed(const BulkKernel* kernel) {
    return kernel == nullptr || std::find(std::begin(bulk_kernels), std::end(bulk_kernels),
                                          kernel) != std::end(bulk_kernels);
}
static_assert(per_value_or_listed(fixed_kernel),
              "QUADRIX_FIXED_KERNEL is no kernel of bulk_kernels");

}  // namespace

// A fixed kernel this CPU cannot run is refused rather than replaced: a
// benchmark of it would measure another one.
const BulkKernel* program_kernel() {
    return kernel_to_run(kernel_name(fixed_kernel), "QUADRIX_FIXED_KERNEL");
}

}  // namespace quadrix
