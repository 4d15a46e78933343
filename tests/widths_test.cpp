// The widths of the run's fields and counts are the same in every build,
// the 32-bit one included: 16-bit flags and counters, names of 127
// characters, an extension of 3, and 64-bit conversion counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "engine/run_state.h"
#include "front/run_driver.h"

namespace quadrix::test {
namespace {

struct Width {
    const char* field;
    std::size_t bytes;
    std::size_t expected;
};

TEST(Widths, AreTheSameInEveryBuild) {
    const Width widths[] = {
        {"mode", sizeof(RunState::mode), 1},
        {"quiet", sizeof(RunState::quiet), 2},
        {"out_extension", sizeof(RunState::out_extension), 4},
        {"input_name", sizeof(RunState::input_name), 128},
        {"output_name", sizeof(RunState::output_name), 128},
        {"group", sizeof(RunState::group), 8},
        {"group_count", sizeof(RunState::group_count), 2},
        {"group_bits", sizeof(RunState::group_bits), 2},
        {"at_end", sizeof(RunState::at_end), 2},
        {"line_column", sizeof(RunState::line_column), 2},
        {"exit_status", sizeof(RunState::exit_status), 2},
        {"converted_count", sizeof(convert_input(std::declval<RunState&>(), nullptr)), 8},
    };
    for (const Width& width : widths) {
        EXPECT_EQ(width.bytes, width.expected) << width.field;
    }
    EXPECT_TRUE(std::is_signed_v<decltype(RunState::group_bits)>);
    EXPECT_TRUE(std::is_unsigned_v<decltype(convert_input(std::declval<RunState&>(), nullptr))>);
}

}  // namespace
}  // namespace quadrix::test
