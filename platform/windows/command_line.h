// The command line of a Windows program, taken as UTF-16 (wmain's argument
// vector, split by the C runtime's rules) and handed on as UTF-8, the form
// every name has inside the program.
#pragma once

namespace quadrix {

// The `argc` arguments of `wide` as UTF-8, in fixed storage of this file,
// ending with a null pointer. A lone surrogate keeps a form that opens no
// file (see wide_to_utf8).
char** utf8_arguments(int argc, wchar_t** wide);

}  // namespace quadrix
