// The built programs, for tests that run them.
#pragma once

#include <string>
#include <vector>

#include "engine/kernel_registry.h"
#include "support/conversion.h"

namespace quadrix::test {

// The programs as installed: each converts with the fastest kernel this CPU runs.
inline const std::string quadrix_program = QUADRIX_PROGRAM;
inline const std::string quadrix16_program = QUADRIX16_PROGRAM;
inline const std::vector<std::string> both_programs = {quadrix_program, quadrix16_program};

// The file name of a program's path.
inline std::string program_name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// The test build of `program` (one of the two above) that converts with
// `kernel` fixed at compile time (null: the per-value path alone).
inline std::string kernel_build(const std::string& program, const BulkKernel* kernel) {
    return std::string(QUADRIX_KERNEL_BUILDS) + "/" + std::string(kernel_name(kernel)) + "/" +
           program_name(program);
}

// Both programs with each kernel this CPU runs, the per-value path included.
inline std::vector<std::string> both_programs_with_each_kernel() {
    std::vector<std::string> programs;
    for (const BulkKernel* kernel : kernels_run_here()) {
        for (const std::string& program : both_programs) {
            programs.push_back(kernel_build(program, kernel));
        }
    }
    return programs;
}

// The program's name without a ".exe" (which no test name may hold).
inline std::string program_stem(const std::string& path) {
    std::string stem = program_name(path);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".exe") == 0) {
        stem.resize(stem.size() - 4);
    }
    return stem;
}

// A test name part: the program's name, and for a kernel build its kernel's.
inline std::string program_label(const std::string& path) {
    const std::string builds = std::string(QUADRIX_KERNEL_BUILDS) + "/";
    if (path.compare(0, builds.size(), builds) != 0) {
        return program_stem(path);
    }
    const std::string kernel =
        path.substr(builds.size(), path.find('/', builds.size()) - builds.size());
    return program_stem(path) + "_" + kernel;
}

}  // namespace quadrix::test
