#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include "engine/code_tables.h"
#include "support/conversion.h"
#include "support/host.h"

namespace quadrix::test {

std::string convert_in_process(RunState& state, const BulkKernel* kernel, char mode,
                               const std::string& input, TextRule rule, std::size_t capacity) {
    ScratchDir dir;
    write_file(dir.file("in"), input);
    build_decode_table();
    state.quiet = 1;
    const ConversionResult result = convert_files(state, {mode, rule, capacity, capacity, kernel},
                                                  dir.file("in").c_str(), dir.file("out").c_str());
    EXPECT_TRUE(result.opened);
    if (!result.opened) {
        return {};
    }
    EXPECT_TRUE(result.closed);
    const std::string written = read_file(dir.file("out"));
    return mode == 'e' ? lines_of_host_text(written) : written;
}

std::string kernel_test_name(const ::testing::TestParamInfo<const BulkKernel*>& info) {
    return std::string(kernel_name(info.param));
}

}  // namespace quadrix::test

namespace quadrix {

void PrintTo(const BulkKernel* kernel, std::ostream* out) {
    *out << test::kernel_name(kernel);
}

}  // namespace quadrix
