// The bulk kernel a program converts with, chosen once at start before
// anything is opened. Each build of the two programs links one definition
// of program_kernel: the programs as installed take the fastest kernel this
// CPU runs (program_kernel.cpp), and the tests' build takes the one its
// environment names (tests/support/kernel_from_environment.cpp), which is
// also how the benchmarks time each kernel (bench/compare.sh).
#pragma once

#include <string_view>

#include "engine/kernel_registry.h"

namespace quadrix {

// The kernel to convert with; null for the per-value path alone. A kernel
// that this CPU cannot run, or a name that is no kernel, ends the process
// with status 1 and a message on standard error.
const BulkKernel* program_kernel();

// The kernel called `name` (null for per_value_path_name) when this CPU
// runs it. Otherwise ends the process with status 1 after saying on
// standard error what is wrong with the name and that it came from
// `setting`.
const BulkKernel* kernel_to_run(std::string_view name, std::string_view setting);

}  // namespace quadrix
