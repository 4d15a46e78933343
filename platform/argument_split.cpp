#include "platform/argument_split.h"

#include <cassert>

namespace quadrix {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

int split_by_quote_ends_word(char* line, char** arguments, std::size_t room) {
    if (room < 2) {
        return -1;
    }
    // The words are written back over the line as it is read: a word is
    // never longer than the text it came from, and its NUL takes the place
    // of the blank or the quote that ended it.
    const char* read = line;
    char* write = line;
    bool quoted = false;
    while (*read != '\0' && (quoted || !is_blank(*read))) {
        if (*read == '"') {
            quoted = !quoted;
        } else {
            *write++ = *read;
        }
        ++read;
    }
    arguments[0] = line;
    std::size_t count = 1;
    const bool more = *read != '\0';
    *write++ = '\0';
    if (more) {
        ++read;
    }
    char* word = write;
    // Ends the word written so far; one with no character is no argument.
    const auto end_word = [&] {
        if (write == word) {
            return true;
        }
        if (count + 1 >= room) {
            return false;
        }
        *write++ = '\0';
        arguments[count++] = word;
        word = write;
        return true;
    };
    quoted = false;
    while (*read != '\0') {
        // Invariant: the text written never overtakes the text read.
        assert(write <= read);
        const char c = *read;
        if (c == '\\' && read[1] == '"') {
            *write++ = '"';
            read += 2;
            continue;
        }
        ++read;
        if (c == '"' || (!quoted && is_blank(c))) {
            if (!end_word()) {
                return -1;
            }
            quoted = quoted != (c == '"');
            continue;
        }
        *write++ = c;
    }
    if (!end_word()) {
        return -1;
    }
    arguments[count] = nullptr;
    return static_cast<int>(count);
}

}  // namespace quadrix
