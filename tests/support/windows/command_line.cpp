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

std::wstring wide_text(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int units =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units <= 0 || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size,
                                            wide.data(), units) != units) {
        ADD_FAILURE() << "not UTF-8: " << text;
        return {};
    }
    return wide;
}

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
                        PROCESS_INFORMATION& started, HANDLE error) {
    return start_with_wide_line(wide_text(program), wide_text(command_line(program, arguments)),
                                wide_text(folder), input, output, started, error);
}

bool start_with_wide_line(const std::wstring& program, std::wstring line,
                          const std::wstring& folder, HANDLE input, HANDLE output,
                          PROCESS_INFORMATION& started, HANDLE error) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error != nullptr ? error : ::GetStdHandle(STD_ERROR_HANDLE);
    // Under wine, with many tests starting programs at once, a start now
    // and then fails with ERROR_INTERNAL_ERROR before the program exists;
    // nothing has run then, so the start is tried again a few times.
    BOOL created = FALSE;
    DWORD failure = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        created = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   folder.c_str(), &startup, &started);
        failure = created ? 0 : ::GetLastError();
        if (created || failure != ERROR_INTERNAL_ERROR) {
            break;
        }
        ::Sleep(100);
    }
    if (!created) {
        char shown[4096] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, shown, sizeof shown - 1, nullptr,
                              nullptr);
        ADD_FAILURE() << "cannot start " << shown << " (error " << failure << ")";
        return false;
    }
    ::CloseHandle(started.hThread);
    return true;
}

}  // namespace quadrix::test
