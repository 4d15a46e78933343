#include "engine/group_codec.h"

#include "engine/char_writer.h"
#include "engine/code_tables.h"

namespace quadrix {
namespace {

// Values are looked up only by the byte that needs them, so the slot that
// holds the end of the input is never read.
unsigned slot_value(const RunState& state, int slot) {
    return decode_table[static_cast<unsigned>(state.group[slot]) & 0xFFu];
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
    const unsigned b0 = static_cast<unsigned>(state.group[0]) & 0xFFu;
    const unsigned b1 = static_cast<unsigned>(state.group[1]) & 0xFFu;
    const unsigned b2 = static_cast<unsigned>(state.group[2]) & 0xFFu;
    const unsigned indexes[4] = {b0 >> 2, ((b0 & 0x03u) << 4) | (b1 >> 4),
                                 ((b1 & 0x0Fu) << 2) | (b2 >> 6), b2 & 0x3Fu};
    int result = 0;
    for (const unsigned index : indexes) {
        if (state.group_bits > 0) {
            if (put_output_char(state, alphabet[index]) == 0) {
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
    int result = 0;
    if (byte_is_due(state)) {
        write_byte(state, (slot_value(state, 0) << 2) | (slot_value(state, 1) >> 4), result);
    }
    if (byte_is_due(state)) {
        write_byte(state, (slot_value(state, 1) << 4) | (slot_value(state, 2) >> 2), result);
    }
    if (byte_is_due(state)) {
        write_byte(state, (slot_value(state, 2) << 6) | slot_value(state, 3), result);
    }
    return result;
}

}  // namespace quadrix
