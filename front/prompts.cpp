#include "front/prompts.h"

#include <cctype>
#include <cstring>

#include "platform/console.h"
#include "platform/process_exit.h"

namespace quadrix {
namespace {

[[noreturn]] void fail_name_too_long() {
    console_print(" ERROR, CANNOT USE A FILE NAME OF MORE THAN %d CHARACTERS\n", name_limit);
    end_process(1);
}

// A name longer than the field ends the run before any file is touched,
// rather than opening a file by a name the user did not type. The field is
// left empty: its start names no file of the run.
void ask_for_name(const char* prompt, char* name) {
    console_write(prompt);
    if (console_read_line(name, name_limit + 1) == LineRead::too_long) {
        name[0] = '\0';
        fail_name_too_long();
    }
}

}  // namespace

void ask_for_missing_mode(RunState& state) {
    while (state.mode == ' ') {
        console_write("\n\n(D)ecode from or (E)ncode to MIME base 64: D\b");
        char answer[name_limit + 1] = {};
        // Only the first character counts, so a cut answer is as good as a
        // whole one. With no input left the empty answer's default is taken.
        const LineRead read = console_read_line(answer, sizeof answer);
        if (read == LineRead::too_long) {
            console_drop_line();
        }
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
        if (read == LineRead::end_of_input || first == '\0' || first == '\n' || first == 'd') {
            state.mode = 'd';
        } else if (first == 'e') {
            state.mode = 'e';
        } else {
            console_write("\n\n Input error.  Respond with \"D\" or \"E\".\n");
        }
    }
}

bool make_output_name(RunState& state) {
    const char* dot = std::strchr(state.input_name, '.');
    const std::size_t kept = dot != nullptr ? static_cast<std::size_t>(dot - state.input_name) + 1
                                            : std::strlen(state.input_name);
    const std::size_t extension = std::strlen(state.out_extension);
    if (kept + extension > static_cast<std::size_t>(name_limit)) {
        return false;
    }
    std::memcpy(state.output_name, state.input_name, kept);
    std::memcpy(state.output_name + kept, state.out_extension, extension + 1);
    return true;
}

void ask_for_missing_names(RunState& state, int name_count) {
    if (name_count != 1) {
        ask_for_name("\n\nEnter the input file name: ", state.input_name);
    }
    if (state.out_extension[0] == '\0') {
        ask_for_name("\n\nEnter the output file name: ", state.output_name);
    } else if (!make_output_name(state)) {
        fail_name_too_long();
    }
}

}  // namespace quadrix
