// The two built programs, for tests that run both.
#pragma once

#include <string>
#include <vector>

namespace quadrix::test {

inline const std::string quadrix_program = QUADRIX_PROGRAM;
inline const std::string quadrix16_program = QUADRIX16_PROGRAM;
inline const std::vector<std::string> both_programs = {quadrix_program, quadrix16_program};

// The program's file name without a ".exe" (which no test name may hold).
inline std::string program_label(const std::string& path) {
    std::string label = path.substr(path.find_last_of('/') + 1);
    if (label.size() > 4 && label.compare(label.size() - 4, 4, ".exe") == 0) {
        label.resize(label.size() - 4);
    }
    return label;
}

}  // namespace quadrix::test
