// The run-time choice of kernel: the one the program takes is the one the
// CPU's features call for, the AVX-512, AVX2 and SSSE3 kernels run on x86 targets
// only and the NEON one on arm64 only, and a build that names the kernel
// its test machine must get gets that one.
#include <gtest/gtest.h>

#include <string>

#include "engine/kernel_registry.h"
#include "front/program_kernel.h"
#include "platform/cpu_features.h"
#include "support/conversion.h"

namespace quadrix::test {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool x86_target = true;
#else
constexpr bool x86_target = false;
#endif

#if defined(__aarch64__)
constexpr bool arm64_target = true;
#else
constexpr bool arm64_target = false;
#endif

TEST(KernelChoice, TheAvx512KernelRunsOnX86TargetsWithAvx512Only) {
    EXPECT_EQ(avx512_kernel.runs_here(), x86_target && cpu_runs_avx512());
    if (!x86_target) {
        EXPECT_FALSE(cpu_runs_avx512());
        EXPECT_EQ(avx512_kernel.decode_run, nullptr) << "no AVX-512 kernel on this target";
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The CPUID and XGETBV answer against the compiler's own run-time check,
// which asks the same of the processor and the operating system by its
// own code.
TEST(KernelChoice, Avx512AnswerIsTheCompilersToo) {
    __builtin_cpu_init();
    const bool compiler_says =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2");
    EXPECT_EQ(cpu_runs_avx512(), compiler_says);
}
#endif

TEST(KernelChoice, TheAvx2KernelRunsOnX86TargetsWithAvx2Only) {
    EXPECT_EQ(avx2_kernel.runs_here(), x86_target && cpu_runs_avx2());
    if (!x86_target) {
        EXPECT_FALSE(cpu_runs_avx2());
    }
}

TEST(KernelChoice, TheSsse3KernelRunsOnX86TargetsWithSsse3Only) {
    EXPECT_EQ(ssse3_kernel.runs_here(), x86_target && cpu_runs_ssse3());
    if (!x86_target) {
        EXPECT_FALSE(cpu_runs_ssse3());
    }
}

TEST(KernelChoice, TheNeonKernelRunsOnEveryArm64CpuAndNowhereElse) {
    EXPECT_EQ(neon_kernel.runs_here(), arm64_target);
}

TEST(KernelChoice, ChosenKernelIsTheOneTheCpuFeaturesCallFor) {
    const BulkKernel* expected = x86_target && cpu_runs_avx512()  ? &avx512_kernel
                                 : x86_target && cpu_runs_avx2()  ? &avx2_kernel
                                 : x86_target && cpu_runs_ssse3() ? &ssse3_kernel
                                 : arm64_target                   ? &neon_kernel
                                                                  : &portable_kernel;
    EXPECT_EQ(fastest_kernel(), expected)
        << "chosen: " << kernel_name(fastest_kernel()) << ", AVX-512 "
        << (cpu_runs_avx512() ? "present" : "absent") << ", AVX2 "
        << (cpu_runs_avx2() ? "present" : "absent") << ", SSSE3 "
        << (cpu_runs_ssse3() ? "present" : "absent");
}

// What the tests' build, told its kernel by name, takes for each name it
// may be given; the names it refuses end the
// process, which the whole-run tests see.
TEST(KernelChoice, EachKernelThisCpuRunsIsTakenByItsName) {
    EXPECT_EQ(kernel_to_run(per_value_path_name, "QUADRIX_KERNEL"), nullptr);
    for (const BulkKernel* kernel : kernels_run_here(PerValuePath::left_out)) {
        EXPECT_EQ(kernel_to_run(kernel->name, "QUADRIX_KERNEL"), kernel) << kernel->name;
    }
}

#ifdef QUADRIX_EXPECTED_KERNEL
// Set for builds whose tests run on a known (emulated) CPU.
TEST(KernelChoice, ChosenKernelIsTheOneThisTestMachineMustGet) {
    EXPECT_EQ(kernel_name(fastest_kernel()), QUADRIX_EXPECTED_KERNEL);
}
#endif

}  // namespace
}  // namespace quadrix::test
