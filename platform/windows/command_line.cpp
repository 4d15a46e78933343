#include "platform/windows/command_line.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "platform/argument_split.h"
#include "platform/windows/unicode.h"

namespace quadrix {
namespace {

// Windows keeps a command line under wide_path_size units, so its
// arguments, each with a NUL, fit here as UTF-8 (at most
// utf8_per_wide_unit bytes a unit), and there are fewer of them than units.
constexpr std::size_t argument_bytes_size = (utf8_per_wide_unit + 1) * wide_path_size;
char argument_bytes[argument_bytes_size];
char* argument_vector[wide_path_size + 1];

// Not from a Windows command line: nothing is cut or dropped.
[[noreturn]] void refuse_command_line() {
    std::_Exit(98);
}

int convert_split_arguments(int argc, wchar_t** wide) {
    std::size_t used = 0;
    int count = 0;
    for (; count < argc && wide[count] != nullptr; ++count) {
        const std::size_t units = std::wcslen(wide[count]);
        const std::size_t room = argument_bytes_size - used;
        const std::size_t length =
            static_cast<std::size_t>(count) < wide_path_size && room > 0
                ? wide_to_utf8(wide[count], units, argument_bytes + used, room - 1)
                : room;
        if (length >= room) {
            refuse_command_line();
        }
        argument_vector[count] = argument_bytes + used;
        argument_bytes[used + length] = '\0';
        used += length + 1;
    }
    argument_vector[count] = nullptr;
    return count;
}

// The whole command line as UTF-8, split in place.
int split_command_line() {
    const wchar_t* const line = ::GetCommandLineW();
    const std::size_t units = std::wcslen(line);
    const std::size_t length = wide_to_utf8(line, units, argument_bytes, argument_bytes_size - 1);
    if (length >= argument_bytes_size) {
        refuse_command_line();
    }
    argument_bytes[length] = '\0';
    const int count = split_by_quote_ends_word(argument_bytes, argument_vector,
                                               sizeof argument_vector / sizeof argument_vector[0]);
    if (count < 0) {
        refuse_command_line();
    }
    return count;
}

}  // namespace

char** utf8_arguments(int& argc, wchar_t** wide) {
    argc = host_argument_rule == ArgumentRule::quote_ends_word
               ? split_command_line()
               : convert_split_arguments(argc, wide);
    return argument_vector;
}

}  // namespace quadrix
