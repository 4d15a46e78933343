#include "support/windows/command_line.h"

#include <gtest/gtest.h>

namespace quadrix::test {
namespace {

void append_word(std::string& line, const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        line += word;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

std::string command_line(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line;
    append_word(line, program);
    for (const std::string& argument : arguments) {
        line += ' ';
        append_word(line, argument);
    }
    return line;
}

bool start_with_handles(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder, HANDLE input, HANDLE output,
                        PROCESS_INFORMATION& started) {
    std::string line = command_line(program, arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // Under wine, with many tests starting programs at once, a start now
    // and then fails with ERROR_INTERNAL_ERROR before the program exists;
    // nothing has run then, so the start is tried again a few times.
    BOOL created = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        created = ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   folder.c_str(), &startup, &started);
        error = created ? 0 : ::GetLastError();
        if (created || error != ERROR_INTERNAL_ERROR) {
            break;
        }
        ::Sleep(100);
    }
    if (!created) {
        ADD_FAILURE() << "cannot start " << line << " (error " << error << ")";
        return false;
    }
    ::CloseHandle(started.hThread);
    return true;
}

}  // namespace quadrix::test
