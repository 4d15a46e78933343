// The command-line parser on arbitrary argument vectors. Every path ends in
// a defined way: 0 to 2 names returned, or the process ended with 97, 98 or
// 99; the settings are those of a plain model of the walk; and every text
// field of RunState still ends within its width.
//
// Input: the arguments, each ended by a zero byte (the last may run to the
// end of the input).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "front/options.h"
#include "platform/process_exit.h"
#include "support/argument_vector.h"

namespace quadrix {

namespace fuzz {
struct ProcessEnded {
    int status;
};
}  // namespace fuzz

// The test's end of the process: back into the target, with the status.
void end_process(int status) {
    throw fuzz::ProcessEnded{status};
}

namespace fuzz {
namespace {

constexpr int returned = -1;  // status of a parse that returned

struct Outcome {
    int status = returned;
    int names = 0;
    char mode = ' ';
    int quiet = 0;
    std::string extension;
    std::string input;
    std::string output;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What "%3s" makes of the text behind a T: up to three characters after
// any blanks; nothing at all keeps the old extension.
void scan_extension(const std::string& text, std::string& extension) {
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && end - start < 3 && !is_blank(text[end])) {
        ++end;
    }
    if (end > start) {
        extension = text.substr(start, end - start);
    }
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The walk of one option word; the status that ends the run, or `returned`.
int walk(const std::string& word, Outcome& outcome) {
    std::size_t position = 0;
    for (;;) {
        const char letter = position + 1 < word.size() ? word[position + 1] : '\0';
        const std::size_t remaining = word.size() - position;
        switch (lower(letter)) {
            case '?':
            case 'h':
                return 99;
            case 'l':
                return 97;
            case 'e':
            case 'd':
                outcome.mode = lower(letter);
                break;
            case 'q':
                outcome.quiet = 1;
                break;
            case 't':
                scan_extension(word.substr(position + 2), outcome.extension);
                if (remaining < 6) {
                    return returned;
                }
                position += 4;
                continue;
            default:
                return 98;
        }
        if (remaining < 3) {
            return returned;
        }
        position += 1;
    }
}

Outcome model(const std::vector<std::string>& arguments) {
    Outcome outcome;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (!word.empty() && word[0] == '?') {
            outcome.status = 99;
        } else if (word.empty() || word.size() > static_cast<std::size_t>(name_limit)) {
            outcome.status = 98;
        } else if (word[0] == '-' || word[0] == '/') {
            outcome.status = walk(word, outcome);
        } else if (outcome.names == 2 || (outcome.names == 1 && !outcome.extension.empty())) {
            outcome.status = 98;
        } else {
            (outcome.names == 0 ? outcome.input : outcome.output) = word;
            ++outcome.names;
        }
        if (outcome.status != returned) {
            break;
        }
    }
    return outcome;
}

// The text of a field, or abort when it does not end within its width.
template <std::size_t width>
std::string field_text(const char (&field)[width]) {
    const void* end = std::memchr(field, '\0', width);
    if (end == nullptr) {
        std::abort();
    }
    return std::string(field);
}

Outcome parse(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = test::argument_vector(words);

    RunState state;
    Outcome outcome;
    try {
        outcome.names = parse_arguments(state, static_cast<int>(words.size()), argv.data());
    } catch (const ProcessEnded& ended) {
        outcome.status = ended.status;
    }
    // The fields behind the names are what a write past them would reach first.
    const RunState untouched;
    if (words != arguments || state.input_stream != nullptr || state.output_stream != nullptr ||
        std::memcmp(state.group, untouched.group, sizeof state.group) != 0 ||
        state.group_count != 0 || state.group_bits != 0 || state.at_end != 0 ||
        state.line_column != 0 || state.exit_status != 0) {
        std::abort();
    }
    outcome.mode = state.mode;
    outcome.quiet = state.quiet;
    outcome.extension = field_text(state.out_extension);
    outcome.input = field_text(state.input_name);
    outcome.output = field_text(state.output_name);
    return outcome;
}

bool same(const Outcome& a, const Outcome& b) {
    return a.status == b.status && (a.status != returned || a.names == b.names) &&
           a.mode == b.mode && a.quiet == b.quiet && a.extension == b.extension &&
           a.input == b.input && a.output == b.output;
}

std::vector<std::string> split_arguments(const unsigned char* data, std::size_t size) {
    std::vector<std::string> arguments{"quadrix"};
    std::size_t start = 0;
    while (start < size && arguments.size() < 24) {
        const void* zero = std::memchr(data + start, 0, size - start);
        const std::size_t end =
            zero != nullptr
                ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - data)
                : size;
        arguments.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        start = end + 1;
    }
    return arguments;
}

int check(const unsigned char* data, std::size_t size) {
    const std::vector<std::string> arguments = split_arguments(data, size);
    const Outcome got = parse(arguments);
    const bool defined = got.status == returned
                             ? got.names >= 0 && got.names <= 2
                             : got.status == 97 || got.status == 98 || got.status == 99;
    if (!defined || !same(got, model(arguments))) {
        std::abort();
    }
    return 0;
}

}  // namespace
}  // namespace fuzz
}  // namespace quadrix

// The pages print to standard output and pause on standard input: both go
// to /dev/null, where the pause meets the end of the input at once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        std::abort();
    }
    ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quadrix::fuzz::check(data, size);
}
