// The running count of a conversion: the progress lines that rewrite the
// count in place, one each time it has grown by more than 1024 since the
// last one shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/run_state.h"

namespace quadrix {

// Writes "%9lu\r" with the count to `text` (room for 21 bytes) and
// returns its length.
std::size_t format_progress(std::uint64_t count, char* text);

// Prints the count when it is more than 1024 above the one shown last; the
// check after each pass. The console is flushed now and then, not for
// every line.
void show_progress_if_due(const RunState& state, std::uint64_t converted_count,
                          std::uint64_t& progress_mark);

// The checks of every pass end in a stretch of passes that each took
// `values_per_group` values, from `first_count` to `last_count`: the lines
// the loop would have printed after those passes, in order.
void show_progress_of_passes(const RunState& state, std::uint64_t first_count,
                             std::uint64_t last_count, std::uint64_t values_per_group,
                             std::uint64_t& progress_mark);

}  // namespace quadrix
