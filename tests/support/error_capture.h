// Sends this process's standard error to a file while the object lives,
// and with it that of every child started meanwhile, which inherits it.
#pragma once

#include <string>

#include "support/scratch.h"

namespace quadrix::test {

class ErrorCapture {
  public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Everything written to standard error so far, as written.
    std::string text() const;

  private:
    ScratchDir dir_;
#if defined(_WIN32)
    void* saved_ = nullptr;  // the HANDLE standard error had
#else
    int saved_ = -1;
#endif
};

}  // namespace quadrix::test
