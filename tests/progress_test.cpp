// A progress line is the count as "%9lu\r" prints it, at every number of
// digits: blanks in front below nine digits, wider from ten on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "front/progress.h"
#include "support/expected_console.h"

namespace quadrix::test {
namespace {

TEST(ProgressLine, IsTheCountAsPrintfShowsIt) {
    std::vector<std::uint64_t> counts = {0, 1, 1025, 2052, 4294967296u, ~std::uint64_t{0}};
    // Each number of digits at its ends.
    for (std::uint64_t power = 10;; power *= 10) {
        counts.insert(counts.end(), {power - 1, power, power + 1});
        if (power > ~std::uint64_t{0} / 10) {
            break;  // 10^19, the last power of ten in 64 bits
        }
    }
    for (const std::uint64_t count : counts) {
        char text[32];
        std::memset(text, '#', sizeof text);
        const std::size_t length = format_progress(count, text);
        EXPECT_EQ(std::string(text, length), progress(count)) << count;
        EXPECT_EQ(text[length], '#') << count << ": nothing written past the line";
    }
}

}  // namespace
}  // namespace quadrix::test
