// The kernel choice of the tests' build of the two programs: the kernel
// that QUADRIX_KERNEL names, read once at start, so that one build runs the
// whole-run tests with each kernel in turn. Unset, the build chooses as the
// installed programs do. Never part of an installed program, which reads no
// environment at all.
#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#include <cstddef>

#include "front/program_kernel.h"

namespace quadrix {
namespace {

constexpr char setting_name[] = "QUADRIX_KERNEL";

#if defined(_WIN32)
// The wide environment, as every text of the Windows programs: the ANSI
// view would pass the value through a code page. Kernel names are ASCII;
// a value with any other character, or too long for a name, is kept as
// "?", which names no kernel.
const char* read_setting(char (&value)[64]) {
    wchar_t wide[64];
    const DWORD length = ::GetEnvironmentVariableW(L"QUADRIX_KERNEL", wide, 64);
    if (length == 0) {
        return nullptr;
    }
    if (length >= 64) {
        return "?";
    }
    for (DWORD i = 0; i <= length; ++i) {
        if (wide[i] > 0x7f) {
            return "?";
        }
        value[i] = static_cast<char>(wide[i]);
    }
    return value;
}
#else
const char* read_setting(char (&)[64]) {
    return std::getenv(setting_name);
}
#endif

}  // namespace

const BulkKernel* program_kernel() {
    char value[64];
    const char* const name = read_setting(value);
    return name == nullptr ? fastest_kernel() : kernel_to_run(name, setting_name);
}

}  // namespace quadrix
