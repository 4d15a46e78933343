#include "support/programs.h"

#include <cstdlib>

namespace quadrix::test {
namespace {

constexpr const char* kernel_variable = "QUADRIX_KERNEL";

void set_kernel_variable(const char* value) {
#if defined(_WIN32)
    // An empty value removes the variable on Windows.
    ::_putenv_s(kernel_variable, value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        ::unsetenv(kernel_variable);
    } else {
        ::setenv(kernel_variable, value, 1);
    }
#endif
}

}  // namespace

KernelSetting::KernelSetting(const TestProgram& program) {
    if (const char* value = std::getenv(kernel_variable)) {
        was_set_ = true;
        saved_ = value;
    }
    set_kernel_variable(program.kernel_setting);
}

KernelSetting::~KernelSetting() {
    set_kernel_variable(was_set_ ? saved_.c_str() : nullptr);
}

RunResult run_program(const TestProgram& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& folder) {
    const KernelSetting setting(program);
    return run_program(program.path, arguments, input, folder);
}

Child start_program(const TestProgram& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const ChildOptions& options) {
    const KernelSetting setting(program);
    return start_program(program.path, arguments, folder, options);
}

}  // namespace quadrix::test
