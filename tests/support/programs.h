// The built programs, for tests that run them: the two programs as
// installed, and the tests' build of the same two, which converts with the
// kernel that QUADRIX_KERNEL names.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/kernel_registry.h"
#include "support/child_process.h"
#include "support/conversion.h"
#include "support/run_program.h"

namespace quadrix::test {

// The programs as installed: each converts with the fastest kernel this CPU
// runs and reads no environment.
inline const std::string quadrix_program = QUADRIX_PROGRAM;
inline const std::string quadrix16_program = QUADRIX16_PROGRAM;
inline const std::vector<std::string> both_programs = {quadrix_program, quadrix16_program};

// The tests' build of the same two programs.
inline const std::string quadrix_test_program = QUADRIX_TEST_PROGRAM;
inline const std::string quadrix16_test_program = QUADRIX16_TEST_PROGRAM;

// A program to run, and what QUADRIX_KERNEL holds for it: a kernel's name
// (per_value_path_name for none), or nothing at all (null) when the
// variable is not set.
struct TestProgram {
    // Not explicit: a path alone is a program that runs without a setting.
    // cppcheck-suppress noExplicitConstructor
    TestProgram(std::string program, const char* setting = nullptr)
        : path(std::move(program)), kernel_setting(setting) {}
    std::string path;
    const char* kernel_setting;
};

// The tests' build of quadrix (or of quadrix16) converting with `kernel`
// (null: the per-value path alone).
inline TestProgram quadrix_with(const BulkKernel* kernel) {
    return {quadrix_test_program, kernel_name(kernel).data()};
}
inline TestProgram quadrix16_with(const BulkKernel* kernel) {
    return {quadrix16_test_program, kernel_name(kernel).data()};
}

// The tests of `Fixture`, whose runs take its `program`, with the tests'
// build set to each kernel this CPU runs (the test's parameter).
template <class Fixture>
class WithEachKernel : public ::testing::TestWithParam<const BulkKernel*>, protected Fixture {
  protected:
    void SetUp() override { this->program = quadrix_with(GetParam()); }
};

// Both programs of the tests' build with each kernel of kernels_run_here().
inline std::vector<TestProgram> both_programs_with_each_kernel() {
    std::vector<TestProgram> programs;
    for (const BulkKernel* kernel : kernels_run_here()) {
        programs.push_back(quadrix_with(kernel));
        programs.push_back(quadrix16_with(kernel));
    }
    return programs;
}

// The file name of a program's path.
inline std::string program_name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// The program's name without a ".exe" (which no test name may hold).
inline std::string program_stem(const std::string& path) {
    std::string stem = program_name(path);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".exe") == 0) {
        stem.resize(stem.size() - 4);
    }
    return stem;
}

// A test name part: the program's name, and the kernel it is set to.
inline std::string program_label(const TestProgram& program) {
    std::string label = program_stem(program.path);
    if (program.kernel_setting != nullptr) {
        label += std::string("_") + program.kernel_setting;
    }
    return label;
}

inline void PrintTo(const TestProgram& program, std::ostream* out) {
    *out << program.path;
    if (program.kernel_setting != nullptr) {
        *out << " with QUADRIX_KERNEL=" << program.kernel_setting;
    }
}

// Sets QUADRIX_KERNEL in this process's environment as `program` wants it
// while the object lives, for the children started meanwhile: they inherit
// it. What the variable held before comes back afterwards.
class KernelSetting {
  public:
    explicit KernelSetting(const TestProgram& program);
    ~KernelSetting();
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;

  private:
    bool was_set_ = false;
    std::string saved_;
};

// run_program and start_program of `program` with its kernel setting.
RunResult run_program(const TestProgram& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& folder);
Child start_program(const TestProgram& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const ChildOptions& options = {});

}  // namespace quadrix::test
