#include "front/run_driver.h"

#include <cinttypes>

#include "engine/bulk_path.h"
#include "engine/char_reader.h"
#include "engine/code_tables.h"
#include "engine/group_codec.h"
#include "front/options.h"
#include "front/progress.h"
#include "front/prompts.h"
#include "platform/console.h"
#include "platform/process_exit.h"
#include "version.h"

namespace quadrix {
namespace {

[[noreturn]] void fail_open(const char* name) {
    console_print(" ERROR, CANNOT OPEN %s\n", name);
    end_process(1);
}

// Standard output is `name`, a file of the run: the console turns to
// standard error, unless that leads to a file of the run too.
[[noreturn]] void refuse_console_file(const char* name) {
    console_turn_away();
    console_print(" ERROR, CANNOT WRITE THE CONSOLE INTO FILE %s\n", name);
    end_process(1);
}

void close_one(Stream* stream, const char* name, RunState& state) {
    if (close_stream(stream) != 0) {
        console_print(" ERROR, CANNOT close %s\n", name);
        state.exit_status = 1;
    }
}

// After a read error the input's true end is unknown: of a part group only
// the characters its bytes fill completely are written, so that the output
// stays a beginning of the whole file's encoding. The last character of a
// part group would otherwise take zero bits in place of unread ones.
void keep_whole_characters(RunState& state) {
    state.group_bits = static_cast<std::int16_t>(state.group_bits - state.group_bits % 6);
}

}  // namespace

StreamModes stream_modes(char mode) {
    return mode == 'e' ? StreamModes{"rb", "w"} : StreamModes{"r", "wb"};
}

void keep_console_out_of_files(const RunState& state) {
    for (const char* name : {state.input_name, state.output_name}) {
        if (standard_output_is_named(name)) {
            refuse_console_file(name);
        }
    }
    // Standard output's own pipe takes the data alone, and the console
    // goes to standard error (console_end_hold), unless some of its text
    // is in the pipe already, ahead of where the data would go.
    if (standard_output_pipe_is_named(state.output_name) && console_wrote_output()) {
        refuse_console_file(state.output_name);
    }
    console_end_hold();
}

void open_files(RunState& state) {
    if (state.mode != 'e') {
        state.mode = 'd';
    }
    const StreamModes modes = stream_modes(state.mode);
    // A name such as /dev/stdin reads on where the answers end.
    console_give_back_input();
    switch (open_stream(state.input_stream, state.input_name, modes.input, host_text_rule)) {
        case OpenOutcome::opened:
            break;
        case OpenOutcome::console_file:
            refuse_console_file(state.input_name);
        case OpenOutcome::same_file:
        case OpenOutcome::failed:
            fail_open(state.input_name);
    }
    if (state.quiet == 0) {
        console_print("\n\nInitializing %s\n", state.output_name);
    }
    switch (open_stream(state.output_stream, state.output_name, modes.output, host_text_rule,
                        state.input_stream)) {
        case OpenOutcome::opened:
            return;
        case OpenOutcome::same_file:
            console_print(" ERROR, CANNOT OVERWRITE INPUT FILE %s\n", state.output_name);
            end_process(1);
        case OpenOutcome::console_file:
            refuse_console_file(state.output_name);
        case OpenOutcome::failed:
            break;
    }
    fail_open(state.output_name);
}

std::uint64_t convert_input(RunState& state, const BulkKernel* kernel) {
    const bool decoding = state.mode == 'd';
    const std::int16_t values_per_group = decoding ? 4 : 3;
    const std::int16_t bits_per_value = decoding ? 6 : 8;
    std::uint64_t converted_count = 0;
    std::uint64_t progress_mark = 0;
    do {
        // Whole groups in bulk where the buffers allow it; its progress lines
        // follow, as they would have come after its passes.
        const std::uint64_t bulk = convert_in_bulk(state, ~std::uint64_t{0}, kernel);
        if (bulk > 0) {
            show_progress_of_passes(state, converted_count, converted_count + bulk,
                                    static_cast<std::uint64_t>(values_per_group), progress_mark);
            converted_count += bulk;
            continue;
        }
        state.group_bits = 0;
        state.group_count = 0;
        while (state.at_end == 0 && state.group_count < values_per_group) {
            state.group[state.group_count] = static_cast<std::int16_t>(next_input_char(state));
            ++state.group_count;
            if (state.at_end == 0) {
                state.group_bits = static_cast<std::int16_t>(state.group_bits + bits_per_value);
                ++converted_count;
            }
        }
        if (!decoding && state.at_end != 0 && read_failed(state.input_stream)) {
            keep_whole_characters(state);
        }
        const int failed = decoding ? decode_group(state) : encode_group(state);
        if (failed != 0) {
            state.exit_status = 1;
        }
        show_progress_if_due(state, converted_count, progress_mark);
        // After a failed write the rest of the input is not read: a full
        // disk would otherwise print one message for every value left. The
        // count stays that of the values taken from the input, this pass's
        // included, not of those that reached the file; what the pass put
        // after the failed value waits in the buffer, and the output's
        // close reports it as not written.
        if (failed != 0) {
            break;
        }
    } while (state.at_end == 0);
    if (state.quiet == 0) {
        console_flush();
    }
    return converted_count;
}

void close_files(RunState& state) {
    close_one(state.input_stream, state.input_name, state);
    close_one(state.output_stream, state.output_name, state);
    state.input_stream = nullptr;
    state.output_stream = nullptr;
}

int run_quadrix(RunState& state, int argc, char** argv, const BulkKernel* kernel) {
    console_hold_if_kept(state.input_name, state.output_name);
    console_print("QUADRIX %s  MIME base 64 file converter  (c) 2026 the QUADRIX authors\n",
                  quadrix_version);
    build_decode_table();
    const int name_count = parse_arguments(state, argc, argv);
    if (state.quiet == 0) {
        console_write("\n\n");
        console_write("\n");
        console_write("\n");
        console_write("\n(-l (or L) option displays license information.)\n");
    }
    if (name_count < 2) {
        ask_for_missing_names(state, name_count);
    }
    keep_console_out_of_files(state);
    if (name_count < 2) {
        ask_for_missing_mode(state);
    }
    open_files(state);
    if (state.quiet == 0) {
        console_print("%9" PRIu64 " characters converted.\r", std::uint64_t{0});
    }
    const std::uint64_t converted_count = convert_input(state, kernel);
    close_files(state);
    if (state.quiet == 0) {
        console_print("%9" PRIu64 " characters converted.\n", converted_count);
    }
    return state.exit_status;
}

}  // namespace quadrix
