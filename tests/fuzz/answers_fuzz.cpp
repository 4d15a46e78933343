// What is typed at the prompts: lines of any length read through the
// console into buffers of any size, and output names made from any input
// name and extension. A line is stored whole or cut at the buffer with
// too_long told (its rest then left unread), its line end removed, and
// nothing is written past the buffer; a made name that would be too long
// changes nothing.
//
// Input: one byte that chooses the check (bit 0); for lines, one byte of
// buffer size and then the lines; for names, the input name and the
// extension split at the first zero byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/run_state.h"
#include "front/prompts.h"
#include "platform/console.h"

namespace quadrix::fuzz {
namespace {

// The test's end of the pipe that stands in for standard input. It stays
// open, so every line ends with its line feed and no read meets the end.
int typed = -1;

constexpr unsigned char guard = 0xA5;

void check_lines(std::size_t size, const std::string& text) {
    const std::string fed = text + "\n";
    if (::write(typed, fed.data(), fed.size()) != static_cast<ssize_t>(fed.size())) {
        std::abort();
    }
    std::size_t start = 0;
    while (start < fed.size()) {
        const std::size_t end = fed.find('\n', start);
        std::string line = fed.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        unsigned char buffer[512];
        std::memset(buffer, guard, sizeof buffer);
        const LineRead read = console_read_line(reinterpret_cast<char*>(buffer), size);
        const std::size_t kept = line.size() < size ? line.size() : size - 1;
        if (read != (line.size() < size ? LineRead::line : LineRead::too_long) ||
            std::memcmp(buffer, line.data(), kept) != 0 || buffer[kept] != '\0') {
            std::abort();
        }
        for (std::size_t i = size; i < sizeof buffer; ++i) {
            if (buffer[i] != guard) {
                std::abort();
            }
        }
        // A line that does not fit is read no further than it fits; the
        // prompts drop its rest as the mode question does.
        if (read == LineRead::too_long) {
            console_drop_line();
        }
    }
}

void check_output_name(const std::string& name, const std::string& extension) {
    if (name.size() > static_cast<std::size_t>(name_limit) ||
        extension.size() > static_cast<std::size_t>(extension_limit) ||
        name.find('\0') != std::string::npos) {
        return;
    }
    RunState state;
    std::memcpy(state.input_name, name.c_str(), name.size() + 1);
    std::memcpy(state.out_extension, extension.c_str(), extension.size() + 1);
    const char before[] = "untouched";
    std::memcpy(state.output_name, before, sizeof before);
    const std::size_t dot = name.find('.');
    const std::string made =
        (dot == std::string::npos ? name : name.substr(0, dot + 1)) + extension.c_str();
    const bool fits = made.size() <= static_cast<std::size_t>(name_limit);
    if (make_output_name(state) != fits ||
        std::string(state.output_name) != (fits ? made : std::string(before)) ||
        std::string(state.input_name) != name || state.input_stream != nullptr) {
        std::abort();
    }
}

int check(const unsigned char* data, std::size_t size) {
    if (size < 2) {
        return -1;
    }
    if ((data[0] & 1) == 0) {
        // Buffer sizes from 1 to 256, around the names' 128.
        check_lines(std::size_t{data[1]} + 1,
                    std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    } else {
        const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        const std::size_t zero = rest.find('\0');
        check_output_name(rest.substr(0, zero),
                          zero == std::string::npos ? std::string() : rest.substr(zero + 1));
    }
    return 0;
}

}  // namespace
}  // namespace quadrix::fuzz

// Standard input becomes a pipe the target writes; standard output, where
// console_read_line flushes first, goes to /dev/null.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int ends[2];
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) < 0 ||
        ::dup2(null, STDOUT_FILENO) < 0) {
        std::abort();
    }
    ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    quadrix::fuzz::typed = ends[1];
    ::close(ends[0]);
    ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quadrix::fuzz::check(data, size);
}
