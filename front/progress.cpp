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
// The count is shown at least this wide, blanks in front.
constexpr std::size_t progress_width = 9;
// The first count with more digits than that.
constexpr std::uint64_t first_wider_count = 1000000000;

}  // namespace

// The digits go straight into place from the right; a count below
// first_wider_count (any file under about 1 GB) takes the fixed width with
// no digits counted.
std::size_t format_progress(std::uint64_t count, char* text) {
    std::size_t width = progress_width;
    if (count >= first_wider_count) {
        for (std::uint64_t rest = count / first_wider_count; rest > 0; rest /= 10) {
            ++width;
        }
    }
    std::memset(text, ' ', progress_width);
    text[width] = '\r';
    std::size_t end = width;
    // Four digits a step, split in 32-bit arithmetic, then what is left.
    for (; count >= 10000; count /= 10000) {
        const auto four = static_cast<std::uint32_t>(count % 10000);
        end -= 4;
        std::memcpy(text + end, digit_pairs.text + 2 * (four / 100), 2);
        std::memcpy(text + end + 2, digit_pairs.text + 2 * (four % 100), 2);
    }
    auto rest = static_cast<std::uint32_t>(count);
    if (rest >= 100) {
        end -= 2;
        std::memcpy(text + end, digit_pairs.text + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (rest >= 10) {
        std::memcpy(text + end - 2, digit_pairs.text + 2 * rest, 2);
    } else {
        text[end - 1] = static_cast<char>('0' + rest);
    }
    return width + 1;
}

namespace {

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
    // The first pass end more than progress_step above the mark (the mark
    // is never further than that behind first_count); from each line shown
    // to the next, the same number of passes: the fewest that take more
    // than progress_step values.
    const std::uint64_t stride = values_per_group * (progress_step / values_per_group + 1);
    for (std::uint64_t due =
             first_count +
             values_per_group *
                 ((progress_mark + progress_step - first_count) / values_per_group + 1);
         due <= last_count; due += stride) {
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
