// The one record of a run's settings and conversion state.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace quadrix {

// Longest file name, and longest output extension, in characters.
inline constexpr int name_limit = 127;
inline constexpr int extension_limit = 3;

struct RunState {
    char mode = ' ';  // 'e' encode, 'd' decode, ' ' not chosen yet
    std::int16_t quiet = 0;
    char out_extension[extension_limit + 1] = {};
    char input_name[name_limit + 1] = {};
    char output_name[name_limit + 1] = {};
    Stream* input_stream = nullptr;
    Stream* output_stream = nullptr;
    std::int16_t group[4] = {};
    std::int16_t group_count = 0;
    std::int16_t group_bits = 0;
    std::int16_t at_end = 0;
    std::int16_t line_column = 0;
    std::int16_t exit_status = 0;
};

}  // namespace quadrix
