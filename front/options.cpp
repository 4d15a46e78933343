#include "front/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "front/pages.h"
#include "platform/console.h"

namespace quadrix {
namespace {

[[noreturn]] void fail_cannot_process(const char* argument) {
    console_print("\n\n Error in options/arguements, cannot process %s.\n", argument);
    show_help(status_bad_command_line);
}

// Acts on the letters of one option word, prefix included. Each letter is
// the character right after the walk position; after a T the walk steps
// over the three places of the extension.
void walk_option_word(RunState& state, const char* argument) {
    char word[name_limit + 1];
    std::strcpy(word, argument);
    const std::size_t length = std::strlen(word);
    std::size_t position = 0;
    for (;;) {
        const char letter = word[position + 1];
        const std::size_t remaining = length - position;
        switch (std::tolower(static_cast<unsigned char>(letter))) {
            case '?':
            case 'h':
                show_help(status_help_shown);
            case 'l':
                show_license_info();
            case 'e':
            case 'd':
            case 'q':
                if (letter == 'q' || letter == 'Q') {
                    state.quiet = 1;
                } else {
                    state.mode =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
                }
                if (remaining < 3) {
                    return;
                }
                position += 1;
                break;
            case 't':
                // Nothing but blanks after the T keeps the extension as it was.
                std::sscanf(word + position + 2, "%3s", state.out_extension);
                if (remaining < 6) {
                    return;
                }
                position += 4;
                break;
            default:
                fail_cannot_process(argument);
        }
    }
}

// cppcheck sees no write through `state` (a false finding): strcpy writes
// the name into it.
// cppcheck-suppress constParameter
void store_name(RunState& state, int name_count, const char* argument) {
    if (name_count == 0) {
        std::strcpy(state.input_name, argument);
        return;
    }
    if (name_count == 1) {
        if (state.out_extension[0] != '\0') {
            console_write(
                "\n\n Error in options/arguements, -t option \n"
                " and output file name are mutually exclusive.\n");
            show_help(status_bad_command_line);
        }
        std::strcpy(state.output_name, argument);
        return;
    }
    console_print(
        "\n\n Error in options/arguements, more than 2 file names\n"
        " given.  Cannot process %s.\n",
        argument);
    show_help(status_bad_command_line);
}

// Whether `argument` is a file name: not empty, no option word (a leading
// "-" or "/") and no help request (a leading "?").
bool names_a_file(const char* argument) {
    return argument[0] != '\0' && argument[0] != '?' && argument[0] != '-' && argument[0] != '/';
}

}  // namespace

int parse_arguments(RunState& state, int argc, char** argv) {
    // The run may end at any word, before the names after it are stored:
    // the console's held text must keep out of those files too. A third
    // name, or one over the limit, is a file the user named as well.
    for (int i = 1; i < argc; ++i) {
        if (names_a_file(argv[i])) {
            console_keep_out_of(argv[i]);
        }
    }
    int name_count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '?') {
            show_help(status_help_shown);
        }
        // An empty word has no letter, and a longer one fits no field:
        // neither is ever cut or passed over.
        if (argument[0] == '\0' || std::strlen(argument) > static_cast<std::size_t>(name_limit)) {
            fail_cannot_process(argument);
        }
        if (names_a_file(argument)) {
            store_name(state, name_count, argument);
            ++name_count;
        } else {
            walk_option_word(state, argument);
        }
    }
    return name_count;
}

}  // namespace quadrix
