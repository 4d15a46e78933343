#include "engine/group_codec.h"

#include "engine/char_writer.h"
#include "engine/code_tables.h"
#include "engine/format.h"

namespace quadrix {
namespace {

// The slots' values as a group. A slot past the end of the input holds a
// character outside the alphabet; its bits reach only the bytes that are
// not due.
std::uint32_t slots_as_group(const RunState& state) {
    unsigned values[4];
    for (int slot = 0; slot < 4; ++slot) {
        values[slot] = decode_table[static_cast<unsigned>(state.group[slot]) & 0xFFu];
    }
    return group_of_values(values[0], values[1], values[2], values[3]);
}

bool byte_is_due(const RunState& state) {
    return state.group_bits >= 8;
}

void write_byte(RunState& state, unsigned byte, int& result) {
    result |= put_output_char(state, static_cast<int>(byte & 0xFFu));
    state.group_bits = static_cast<std::int16_t>(state.group_bits - 8);
}

}  // namespace

int encode_group(RunState& state) {
    const std::uint32_t group =
        group_of_bytes(static_cast<unsigned>(state.group[0]), static_cast<unsigned>(state.group[1]),
                       static_cast<unsigned>(state.group[2]));
    int result = 0;
    for (int place = 0; place < 4; ++place) {
        if (state.group_bits > 0) {
            if (put_output_char(state, alphabet[group_value(group, place)]) == 0) {
                ++state.line_column;
            } else {
                result = 1;
            }
        }
        state.group_bits = static_cast<std::int16_t>(state.group_bits - 6);
    }
    // A failed line end leaves the column as it is, so the next group tries again.
    if (state.line_column >= line_length) {
        if (put_output_char(state, '\n') == 0) {
            state.line_column = 0;
        } else {
            result = 1;
        }
    }
    return result;
}

int decode_group(RunState& state) {
    const std::uint32_t group = slots_as_group(state);
    int result = 0;
    for (int place = 0; place < 3 && byte_is_due(state); ++place) {
        write_byte(state, group_byte(group, place), result);
    }
    return result;
}

}  // namespace quadrix
