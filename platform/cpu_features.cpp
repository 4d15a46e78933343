#include "platform/cpu_features.h"

namespace quadrix {
namespace {

struct Features {
    bool avx2 = false;
    bool ssse3 = false;
    bool popcnt = false;
};

#if defined(__x86_64__) || defined(__i386__)
// Asked of the CPU (and, for AVX2, of whether the system saves its
// registers) through the compiler's built-ins.
Features read_features() {
    __builtin_cpu_init();
    return {__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("ssse3") != 0,
            __builtin_cpu_supports("popcnt") != 0};
}
#else
// No other CPU family has these instructions.
Features read_features() {
    return {};
}
#endif

}  // namespace

bool cpu_runs_avx2() {
    return read_features().avx2;
}

bool cpu_runs_ssse3() {
    return read_features().ssse3;
}

bool cpu_runs_popcnt() {
    return read_features().popcnt;
}

}  // namespace quadrix
