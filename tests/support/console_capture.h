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

    // Everything the console wrote so far.
    std::string text();

  private:
    ScratchDir dir_;
    int saved_stdout_ = -1;
};

}  // namespace quadrix::test
