#include "support/expected_console.h"

#include <cinttypes>
#include <cstdio>

#include "front/pages.h"
#include "version.h"

namespace quadrix::test {

std::string banner() {
    return std::string("QUADRIX ") + quadrix_version +
           "  MIME base 64 file converter  (c) 2026 the QUADRIX authors\n";
}

std::string notice() {
    return "\n\n\n\n\n(-l (or L) option displays license information.)\n";
}

std::string initializing(const std::string& output_name) {
    return "\n\nInitializing " + output_name + "\n";
}

std::string count_line(std::uint64_t count, char end) {
    char text[64];
    std::snprintf(text, sizeof text, "%9" PRIu64 " characters converted.%c", count, end);
    return text;
}

std::string progress(std::uint64_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "%9" PRIu64 "\r", count);
    return text;
}

std::string plain_run(const std::string& output_name, std::uint64_t count,
                      std::initializer_list<std::uint64_t> progress_counts) {
    std::string text = banner() + notice() + initializing(output_name) + count_line(0, '\r');
    for (const std::uint64_t shown : progress_counts) {
        text += progress(shown);
    }
    return text + count_line(count, '\n');
}

std::string help_pages() {
    return std::string(usage_page) + "\nPress ENTER key to continue\n" + description_page;
}

}  // namespace quadrix::test
