// The list of bulk kernels and the program's choice among them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/kernel_registry.h"

namespace quadrix::test {
namespace {

TEST(KernelRegistry, EveryKernelHasANameOfItsOwnAndAllItsFunctions) {
    std::set<std::string> names;
    for (const BulkKernel* kernel : bulk_kernels) {
        ASSERT_NE(kernel, nullptr);
        EXPECT_TRUE(names.insert(kernel->name).second) << kernel->name << " twice";
        EXPECT_NE(std::string(kernel->name), per_value_path_name);
        EXPECT_EQ(kernel_name(kernel), kernel->name);
        if (kernel->runs_here()) {
            EXPECT_NE(kernel->encode_lines, nullptr) << kernel->name;
            EXPECT_NE(kernel->encode_groups, nullptr) << kernel->name;
            EXPECT_NE(kernel->decode_run, nullptr) << kernel->name;
        }
    }
    EXPECT_EQ(kernel_name(nullptr), per_value_path_name);
    EXPECT_TRUE(portable_kernel.runs_here()) << "the portable kernel runs on every CPU";
}

TEST(KernelRegistry, TheFastestIsTheFirstThatRunsHere) {
    const BulkKernel* first = nullptr;
    for (const BulkKernel* kernel : bulk_kernels) {
        if (kernel->runs_here()) {
            first = kernel;
            break;
        }
    }
    EXPECT_EQ(fastest_kernel(), first);
    EXPECT_NE(fastest_kernel(), nullptr);
}

TEST(KernelRegistry, ANameGivesItsKernelWhereThisCpuRunsIt) {
    for (const BulkKernel* kernel : bulk_kernels) {
        EXPECT_EQ(kernel_named(kernel->name), kernel->runs_here() ? kernel : nullptr)
            << kernel->name;
    }
    EXPECT_EQ(kernel_named(per_value_path_name), nullptr);
    EXPECT_EQ(kernel_named("no such kernel"), nullptr);
    EXPECT_EQ(kernel_named(""), nullptr);
}

}  // namespace
}  // namespace quadrix::test
