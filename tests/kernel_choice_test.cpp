// The run-time choice of kernel: the one the chooser picks is the one the
// CPU's features call for, the AVX2 kernel exists on x86 targets only, and
// a build that names the kernel its test machine must get gets that one.
#include <gtest/gtest.h>

#include <string>

#include "engine/bulk_kernel.h"
#include "platform/cpu_features.h"

namespace quadrix::test {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool x86_target = true;
#else
constexpr bool x86_target = false;
#endif

#ifdef QUADRIX_PORTABLE_KERNEL
constexpr bool portable_build = true;
#else
constexpr bool portable_build = false;
#endif

class KernelChoice : public ::testing::Test {
  protected:
    void TearDown() override { bulk_kernel = nullptr; }
};

TEST_F(KernelChoice, AnAvx2KernelIsBuiltForX86TargetsOnly) {
    EXPECT_EQ(avx2_kernel != nullptr, x86_target);
    EXPECT_TRUE(kernel_runs_here(&scalar_kernel));
    EXPECT_FALSE(kernel_runs_here(nullptr));
    if (!x86_target) {
        EXPECT_FALSE(cpu_runs_avx2());
    }
}

TEST_F(KernelChoice, ChosenKernelIsTheOneTheCpuFeaturesCallFor) {
    const bool avx2 = avx2_kernel != nullptr && cpu_runs_avx2();
    EXPECT_EQ(kernel_runs_here(avx2_kernel), avx2);
    choose_bulk_kernel();
    ASSERT_NE(bulk_kernel, nullptr);
    EXPECT_EQ(bulk_kernel, avx2 && !portable_build ? avx2_kernel : &scalar_kernel)
        << "chosen: " << bulk_kernel->name << ", AVX2 " << (avx2 ? "present" : "absent");
}

#ifdef QUADRIX_EXPECTED_KERNEL
// Set for builds whose tests run on a known (emulated) CPU.
TEST_F(KernelChoice, ChosenKernelIsTheOneThisTestMachineMustGet) {
    choose_bulk_kernel();
    ASSERT_NE(bulk_kernel, nullptr);
    EXPECT_EQ(std::string(bulk_kernel->name), QUADRIX_EXPECTED_KERNEL);
}
#endif

}  // namespace
}  // namespace quadrix::test
