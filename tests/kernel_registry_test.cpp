// The list of bulk kernels.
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
        if (kernel->runs_here()) {
            EXPECT_NE(kernel->encode_lines, nullptr) << kernel->name;
            EXPECT_NE(kernel->encode_groups, nullptr) << kernel->name;
            EXPECT_NE(kernel->decode_run, nullptr) << kernel->name;
        }
    }
    EXPECT_TRUE(portable_kernel.runs_here()) << "the portable kernel runs on every CPU";
}

}  // namespace
}  // namespace quadrix::test
