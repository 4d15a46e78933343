#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)

namespace {

// CPUID leaf 1, ECX: the operating system has enabled XGETBV (OSXSAVE).
constexpr unsigned osxsave_bit = 1u << 27;
// CPUID leaf 7, sub-leaf 0, EBX and ECX: the AVX-512 subsets the kernel uses.
constexpr unsigned avx512f_bit = 1u << 16;
constexpr unsigned avx512bw_bit = 1u << 30;
constexpr unsigned avx512vl_bit = 1u << 31;
constexpr unsigned avx512_ebx_bits = avx512f_bit | avx512bw_bit | avx512vl_bit;
constexpr unsigned avx512vbmi_bit = 1u << 1;
constexpr unsigned avx512vbmi2_bit = 1u << 6;
constexpr unsigned avx512_ecx_bits = avx512vbmi_bit | avx512vbmi2_bit;
// XCR0: the state the operating system saves at a context switch; SSE and
// AVX registers (bits 1, 2), the opmask registers (5) and the upper halves
// of ZMM0-15 and all of ZMM16-31 (6, 7).
constexpr unsigned long long zmm_state_bits = 0xE6;

unsigned long long saved_state() {
    unsigned low = 0;
    unsigned high = 0;
    // Written out rather than _xgetbv, which needs the XSAVE target on the
    // caller; CPUID said the instruction is there.
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<unsigned long long>(high) << 32 | low;
}

}  // namespace

bool cpu_runs_avx512() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & osxsave_bit) == 0) {
        return false;
    }
    if ((saved_state() & zmm_state_bits) != zmm_state_bits) {
        return false;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return (ebx & avx512_ebx_bits) == avx512_ebx_bits && (ecx & avx512_ecx_bits) == avx512_ecx_bits;
}

#else

bool cpu_runs_avx512() {
    return false;
}

#endif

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
