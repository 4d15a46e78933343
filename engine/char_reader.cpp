#include "engine/char_reader.h"

#include "engine/code_tables.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace quadrix {
namespace {

void end_input(RunState& state) {
    // Reported once: every later call meets the same end.
    if (read_failed(state.input_stream) && state.at_end == 0) {
        console_print(" ERROR, CANNOT READ FROM FILE %s\n", state.input_name);
        state.exit_status = 1;
    }
    state.at_end = 1;
}

}  // namespace

int next_input_char(RunState& state) {
    for (;;) {
        const int value = get_byte(state.input_stream);
        if (value < 0) {
            end_input(state);
            return 0;
        }
        // A line feed is outside the alphabet, so the table test skips line ends too.
        if (state.mode == 'e' || decode_table[value] != not_in_alphabet) {
            return value;
        }
    }
}

}  // namespace quadrix
