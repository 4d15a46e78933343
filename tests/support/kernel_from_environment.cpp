// The kernel choice of the tests' build of the two programs: the kernel
// that QUADRIX_KERNEL names, read once at start, so that one build runs the
// whole-run tests with each kernel in turn. Unset, the build chooses as the
// installed programs do. Never part of an installed program, which reads no
// environment at all.
#include <cstdlib>

#include "front/program_kernel.h"

namespace quadrix {

const BulkKernel* program_kernel() {
    const char* const name = std::getenv("QUADRIX_KERNEL");
    return name == nullptr ? fastest_kernel() : kernel_to_run(name, "QUADRIX_KERNEL");
}

}  // namespace quadrix
