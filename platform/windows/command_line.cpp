#include "platform/windows/command_line.h"

#include <cstdlib>
#include <cwchar>

#include "platform/windows/unicode.h"

namespace quadrix {
namespace {

// Windows keeps a command line under wide_path_size units, so its
// arguments, each with a NUL, fit here as UTF-8 (at most
// utf8_per_wide_unit bytes a unit), and there are fewer of them than units.
constexpr std::size_t argument_bytes_size = (utf8_per_wide_unit + 1) * wide_path_size;
char argument_bytes[argument_bytes_size];
char* argument_vector[wide_path_size + 1];

}  // namespace

char** utf8_arguments(int argc, wchar_t** wide) {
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
            // Not from a Windows command line: nothing is cut or dropped.
            std::_Exit(98);
        }
        argument_vector[count] = argument_bytes + used;
        argument_bytes[used + length] = '\0';
        used += length + 1;
    }
    argument_vector[count] = nullptr;
    return argument_vector;
}

}  // namespace quadrix
