#include "front/program_kernel.h"

namespace quadrix {

// The programs as installed: the fastest kernel this CPU runs, asked of the
// CPU and nothing else.
const BulkKernel* program_kernel() {
    return fastest_kernel();
}

}  // namespace quadrix
