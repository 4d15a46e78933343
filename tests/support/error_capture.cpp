#include "support/error_capture.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quadrix::test {

#if defined(_WIN32)
// A child gets the handle that GetStdHandle gives at its start, so the
// file's handle must be one it may inherit.
ErrorCapture::ErrorCapture() {
    std::fflush(stderr);
    saved_ = ::GetStdHandle(STD_ERROR_HANDLE);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file =
        ::CreateFileA(dir_.file("errors").c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS, 0, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, file);
}

ErrorCapture::~ErrorCapture() {
    const HANDLE file = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, saved_);
    ::CloseHandle(file);
}
#else
ErrorCapture::ErrorCapture() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int file = ::open(dir_.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

ErrorCapture::~ErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}
#endif

std::string ErrorCapture::text() const {
    return read_file(dir_.file("errors"));
}

}  // namespace quadrix::test
