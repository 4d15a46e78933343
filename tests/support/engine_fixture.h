// Runs the engine in-process on a scratch file, through the run driver's
// conversion loop, and collects what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "engine/kernel_registry.h"
#include "engine/run_state.h"
#include "support/conversion.h"
#include "support/scratch.h"

namespace quadrix::test {

// Converts `input` the way the run driver does, with `kernel` (null: the
// per-value path alone), and returns the output file's bytes: when
// encoding, its text with "\n" line ends (on Windows each must have been
// CR LF). `state` keeps the counters for inspection.
std::string convert_in_process(RunState& state, const BulkKernel* kernel, char mode,
                               const std::string& input,
                               TextRule rule = TextRule::drop_cr_before_lf,
                               std::size_t capacity = stream_buffer_size);

// The name generator of every test parameterised by kernel: the kernel's
// name, "none" for the per-value path.
std::string kernel_test_name(const ::testing::TestParamInfo<const BulkKernel*>& info);

// The kernel of a test's parameter: the kernel alone, or a case and a kernel.
inline const BulkKernel* tested_kernel(const BulkKernel* kernel) {
    return kernel;
}
template <typename Case>
const BulkKernel* tested_kernel(const std::tuple<Case, const BulkKernel*>& param) {
    return std::get<1>(param);
}

// The fixture of the tests instantiated for kernels_listed: each skips,
// saying why, where this CPU does not run its kernel.
template <typename Param>
class EachKernel : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (const std::string why = skipped_kernel(tested_kernel(this->GetParam())); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

}  // namespace quadrix::test

namespace quadrix {

// How GoogleTest prints a kernel parameter (found by argument-dependent
// lookup): by its name rather than its address.
void PrintTo(const BulkKernel* kernel, std::ostream* out);

}  // namespace quadrix
