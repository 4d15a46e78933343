// The two built programs, for tests that run both.
#pragma once

#include <string>
#include <vector>

namespace quadrix::test {

inline const std::string quadrix_program = QUADRIX_PROGRAM;
inline const std::string quadrix16_program = QUADRIX16_PROGRAM;
inline const std::vector<std::string> both_programs = {quadrix_program, quadrix16_program};

inline std::string program_label(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace quadrix::test
