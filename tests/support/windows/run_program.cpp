// Whole runs on Windows: standard input from a file, standard output to one.
#include "support/run_program.h"

#include <windows.h>

#include "support/host.h"
#include "support/scratch.h"
#include "support/windows/command_line.h"

namespace quadrix::test {

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& folder) {
    return run_with_wide_line(program, wide_text(command_line(program, arguments)), input, folder);
}

RunResult run_with_wide_line(const std::string& program, const std::wstring& line,
                             const std::string& input, const std::string& folder) {
    ScratchDir io;
    const std::string in_path = io.file("stdin");
    const std::string out_path = io.file("stdout");
    write_file(in_path, input);

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE in = ::CreateFileW(wide_text(in_path).c_str(), GENERIC_READ, shared, &inherited,
                                    OPEN_EXISTING, 0, nullptr);
    const HANDLE out = ::CreateFileW(wide_text(out_path).c_str(), GENERIC_WRITE, shared, &inherited,
                                     CREATE_ALWAYS, 0, nullptr);
    RunResult result;
    PROCESS_INFORMATION started{};
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
        start_with_wide_line(wide_text(program), line, wide_text(folder), in, out, started)) {
        DWORD status = 0;
        if (::WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            ::GetExitCodeProcess(started.hProcess, &status)) {
            result.status = static_cast<int>(status);
        }
        ::CloseHandle(started.hProcess);
    }
    if (in != INVALID_HANDLE_VALUE) {
        ::CloseHandle(in);
    }
    if (out != INVALID_HANDLE_VALUE) {
        ::CloseHandle(out);
    }
    result.raw_output = read_file(out_path);
    result.output = lines_of_host_text(result.raw_output);
    return result;
}

}  // namespace quadrix::test
