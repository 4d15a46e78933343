// Sends the program's console output to a file while the object lives.
#pragma once

#include <string>

#include "support/scratch.h"

namespace quadrix::test {

class ConsoleCapture {
  public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything the console wrote so far, with "\n" line ends (on Windows
    // each must have come as CR LF).
    std::string text();

  private:
    ScratchDir dir_;
#if defined(_WIN32)
    void* saved_stdout_ = nullptr;  // the HANDLE standard output had
#else
    int saved_stdout_ = -1;
#endif
};

}  // namespace quadrix::test
