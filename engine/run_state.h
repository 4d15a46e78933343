// The one record of a run's settings and conversion state.
#pragma once

#include <cstdint>
#include <type_traits>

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

// Every build, the 32-bit one included, gives the fields the same widths:
// 16-bit signed flags and counters, names of 127 characters and an
// extension of 3, each with its terminating zero.
static_assert(sizeof(RunState::mode) == 1 && sizeof(RunState::quiet) == 2);
static_assert(sizeof(RunState::out_extension) == 4 && sizeof(RunState::input_name) == 128 &&
              sizeof(RunState::output_name) == 128);
static_assert(sizeof(RunState::group) == 8 && sizeof(RunState::group_count) == 2 &&
              sizeof(RunState::group_bits) == 2 && sizeof(RunState::at_end) == 2 &&
              sizeof(RunState::line_column) == 2 && sizeof(RunState::exit_status) == 2);
static_assert(std::is_signed_v<decltype(RunState::group_bits)>);

}  // namespace quadrix
