// The layout of the help and licence pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "front/pages.h"

namespace quadrix::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Pages, HelpPagesHaveTheirLineCounts) {
    const auto usage = lines_of(usage_page);
    ASSERT_EQ(usage.size(), 13u) << "an empty line and 12 lines";
    EXPECT_EQ(usage[0], "");
    EXPECT_EQ(usage[3], " not given as arguements.");
    const auto description = lines_of(description_page);
    ASSERT_EQ(description.size(), 9u) << "an empty line and 8 lines";
    EXPECT_EQ(description[7].rfind("of blank space.  ", 0), 0u);
}

TEST(Pages, LicencePagesKeepTheirStructureAndWidth) {
    const std::vector<std::vector<std::size_t>> empty_lines = {{0, 2}, {0, 6}, {0}};
    const std::vector<std::size_t> line_counts = {8, 9, 5};
    for (std::size_t page = 0; page < 3; ++page) {
        const auto lines = lines_of(license_pages[page]);
        ASSERT_EQ(lines.size(), line_counts[page]) << page;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool should_be_empty =
                std::count(empty_lines[page].begin(), empty_lines[page].end(), i) > 0;
            EXPECT_EQ(lines[i].empty(), should_be_empty) << page << ":" << i;
            EXPECT_LE(lines[i].size(), 67u) << page << ":" << i;
        }
    }
    EXPECT_NE(std::string(license_pages[0]).find("MIT"), std::string::npos);
}

}  // namespace
}  // namespace quadrix::test
