// The 16-bit program's split of a Windows command line, on any line and
// with any room for the pointers. The split agrees with a model built the
// other way round: the escaped quotes set aside first, then the rest cut at
// each quote into pieces outside and inside quotes, the pieces outside cut
// again at blanks and tabs. It never reads or writes past the line and the
// room, and it refuses a line whose arguments do not fit rather than cut it.
//
// Input: one byte that gives the room (1 to 64 pointers), then the line up
// to its first zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/argument_split.h"

namespace quadrix::fuzz {
namespace {

constexpr int escaped_quote = 256;  // a quote that is a character of a word

bool is_blank(int c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> model(const std::string& line) {
    // The program's name: to the first blank or tab outside quotes.
    std::string name;
    bool quoted = false;
    std::size_t at = 0;
    for (; at < line.size() && (quoted || !is_blank(line[at])); ++at) {
        if (line[at] == '"') {
            quoted = !quoted;
        } else {
            name += line[at];
        }
    }
    std::vector<std::string> words{name};
    // The rest with each backslash-quote as one escaped quote.
    std::vector<int> rest;
    for (std::size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
            rest.push_back(escaped_quote);
            ++i;
        } else {
            rest.push_back(static_cast<unsigned char>(line[i]));
        }
    }
    // Pieces between the quotes, outside and inside by turns.
    std::vector<std::vector<int>> pieces(1);
    for (const int c : rest) {
        if (c == '"') {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    const auto add = [&](const std::vector<int>& units) {
        std::string word;
        for (const int c : units) {
            word += c == escaped_quote ? '"' : static_cast<char>(c);
        }
        if (!word.empty()) {
            words.push_back(word);
        }
    };
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        if (piece % 2 == 1) {
            add(pieces[piece]);
            continue;
        }
        std::vector<int> word;
        for (const int c : pieces[piece]) {
            if (is_blank(c)) {
                add(word);
                word.clear();
            } else {
                word.push_back(c);
            }
        }
        add(word);
    }
    return words;
}

int check(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t room = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::string line(text, strnlen(text, size - 1));
    // Both exactly as large as the split may use, so that the sanitizer
    // sees any step past them.
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    std::vector<char*> arguments(room);
    const int count = split_by_quote_ends_word(copy.data(), arguments.data(), room);
    const std::vector<std::string> expected = model(line);
    if (expected.size() + 1 > room) {
        if (count != -1) {
            std::abort();
        }
        return 0;
    }
    if (count != static_cast<int>(expected.size()) ||
        arguments[static_cast<std::size_t>(count)] != nullptr) {
        std::abort();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (arguments[i] < copy.data() || arguments[i] >= copy.data() + copy.size() ||
            expected[i] != arguments[i]) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace
}  // namespace quadrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quadrix::fuzz::check(data, size);
}
