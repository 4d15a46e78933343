#include "front/progress.h"

#include <cstring>

#include "platform/console.h"

namespace quadrix {
namespace {

// A progress line is due once the count is more than this above the last one shown.
constexpr std::uint64_t progress_step = 1024;

// The decimal digits of 0 to 99, two by two.
struct DigitPairs {
    char text[200];
};

constexpr DigitPairs make_digit_pairs() {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr DigitPairs digit_pairs = make_digit_pairs();

// Longest progress line: 20 digits and the carriage return.
constexpr std::size_t progress_line_limit = 21;

// Writes "%9lu\r" with the count to `text` and returns its length. Formatted
// here, two digits a step: a long run prints one line per 1 KiB converted.
std::size_t format_progress(std::uint64_t count, char* text) {
    char field[progress_line_limit];
    std::size_t start = progress_line_limit - 1;
    field[start] = '\r';
    for (; count >= 100; count /= 100) {
        start -= 2;
        std::memcpy(field + start, digit_pairs.text + 2 * (count % 100), 2);
    }
    if (count >= 10) {
        start -= 2;
        std::memcpy(field + start, digit_pairs.text + 2 * count, 2);
    } else {
        field[--start] = static_cast<char>('0' + count);
    }
    while (progress_line_limit - 1 - start < 9) {
        field[--start] = ' ';
    }
    const std::size_t length = progress_line_limit - start;
    std::memcpy(text, field + start, length);
    return length;
}

void print_progress(std::uint64_t count) {
    char text[progress_line_limit];
    console_write(text, format_progress(count, text));
}

}  // namespace

void show_progress_if_due(const RunState& state, std::uint64_t converted_count,
                          std::uint64_t& progress_mark) {
    if (state.quiet == 0 && progress_mark + progress_step < converted_count) {
        print_progress(converted_count);
        console_flush_paced();
        progress_mark = converted_count;
    }
}

void show_progress_of_passes(const RunState& state, std::uint64_t first_count,
                             std::uint64_t last_count, std::uint64_t values_per_group,
                             std::uint64_t& progress_mark) {
    if (state.quiet != 0) {
        return;
    }
    // The lines go to the console a block at a time.
    char block[64 * progress_line_limit];
    std::size_t used = 0;
    for (;;) {
        // The first pass end more than progress_step above the mark; the
        // mark is never further than that behind first_count.
        const std::uint64_t due =
            first_count +
            values_per_group *
                ((progress_mark + progress_step - first_count) / values_per_group + 1);
        if (due > last_count) {
            break;
        }
        if (used + progress_line_limit > sizeof block) {
            console_write(block, used);
            used = 0;
        }
        used += format_progress(due, block + used);
        progress_mark = due;
    }
    if (used > 0) {
        console_write(block, used);
        console_flush_paced();
    }
}

}  // namespace quadrix
