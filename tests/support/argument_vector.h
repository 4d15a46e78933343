// An argv for a program's words: pointers into `words`, ending with a null.
#pragma once

#include <string>
#include <vector>

namespace quadrix::test {

// `words` must outlive the result and stay unchanged while it is used.
inline std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace quadrix::test
