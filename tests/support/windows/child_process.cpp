// Child processes on Windows: CreateProcess with standard output on a pipe.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/host.h"
#include "support/windows/command_line.h"

namespace quadrix::test {

bool read_some(Child& child) {
    char chunk[4096];
    DWORD got = 0;
    if (!::ReadFile(child.output, chunk, sizeof chunk, &got, nullptr) || got == 0) {
        return false;
    }
    child.seen.append(chunk, got);
    return true;
}

Child start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const ChildOptions& options) {
    if (options.file_size_limit != 0 || options.unprivileged ||
        !options.closed_descriptors.empty() || options.standard_input >= 0 ||
        options.standard_output >= 0) {
        ADD_FAILURE() << "a file size limit, user 65534 and descriptors are POSIX's";
        return {};
    }
    return start_with_wide_line(program, wide_text(command_line(program, arguments)), folder,
                                options.small_pipe);
}

Child start_with_wide_line(const std::string& program, const std::wstring& line,
                           const std::string& folder, bool small_pipe) {
    Child child;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherited, small_pipe ? 4096 : 0)) {
        ADD_FAILURE() << "cannot make a pipe";
        return child;
    }
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
    PROCESS_INFORMATION started{};
    if (!start_with_wide_line(wide_text(program), line, wide_text(folder), input, write_end,
                              started)) {
        ::CloseHandle(read_end);
    } else {
        child.process = started.hProcess;
        child.output = read_end;
    }
    ::CloseHandle(write_end);
    ::CloseHandle(input);
    return child;
}

void close_output(Child& child) {
    if (child.output != nullptr) {
        ::CloseHandle(child.output);
        child.output = nullptr;
    }
}

RunResult finish_program(Child& child) {
    if (child.output != nullptr) {
        while (read_some(child)) {
        }
        close_output(child);
    }
    RunResult result;
    DWORD status = 0;
    if (child.process != nullptr &&
        ::WaitForSingleObject(child.process, INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(child.process, &status)) {
        result.status = static_cast<int>(status);
    }
    if (child.process != nullptr) {
        ::CloseHandle(child.process);
        child.process = nullptr;
    }
    result.raw_output = child.seen;
    result.output = lines_of_host_text(child.seen);
    return result;
}

}  // namespace quadrix::test
