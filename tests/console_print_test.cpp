// The console's formatted output, conversion by conversion: the ones the
// messages use and the rest of what console_print takes (negative and
// long numbers, widths, "%%"), each as printf shows it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/console_capture.h"

namespace quadrix::test {
namespace {

struct PrintCase {
    const char* label;
    std::function<void()> print;
    std::string shown;
};

// What the C library's printf makes of the same, for the cases below.
__attribute__((format(gnu_printf, 1, 2))) std::string printf_text(const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return std::string(text, static_cast<std::size_t>(length));
}

TEST(ConsolePrint, EachConversionAsPrintfShowsIt) {
    const std::vector<PrintCase> cases = {
        {"%s", [] { console_print("[%s]", "in.b64"); }, "[in.b64]"},
        {"%d", [] { console_print("%d", 127); }, printf_text("%d", 127)},
        {"negative %d", [] { console_print("%d", -5); }, printf_text("%d", -5)},
        {"negative %d in a width", [] { console_print("%5d|", -42); }, printf_text("%5d|", -42)},
        {"%ld", [] { console_print("%ld", -70000L); }, printf_text("%ld", -70000L)},
        {"smallest %lld", [] { console_print("%lld", LLONG_MIN); }, printf_text("%lld", LLONG_MIN)},
        {"%u", [] { console_print("%u", 0u); }, printf_text("%u", 0u)},
        {"%9lu", [] { console_print("%9lu", 1025UL); }, printf_text("%9lu", 1025UL)},
        {"%9lu wider than its width", [] { console_print("%9lu", 4294967295UL); },
         printf_text("%9lu", 4294967295UL)},
        {"%llu", [] { console_print("%llu", ULLONG_MAX); }, printf_text("%llu", ULLONG_MAX)},
        {"%%", [] { console_print("100%% of %d", 3); }, "100% of 3"},
    };
    for (const PrintCase& c : cases) {
        ConsoleCapture capture;
        c.print();
        EXPECT_EQ(capture.text(), c.shown) << c.label;
    }
}

}  // namespace
}  // namespace quadrix::test
