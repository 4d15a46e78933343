// The command line of a Windows program, handed on as UTF-8, the form every
// name has inside the program. The 32-bit program takes wmain's argument
// vector, split by the C runtime's rules; the 16-bit program splits the
// command line itself by its own platform's rules (platform/argument_split.h).
#pragma once

namespace quadrix {

// The program's arguments as UTF-8, in fixed storage of this file, ending
// with a null pointer; `argc` is set to their count. `wide` holds the `argc`
// arguments the C runtime split. A lone surrogate keeps a form that opens
// no file (see wide_to_utf8).
char** utf8_arguments(int& argc, wchar_t** wide);

}  // namespace quadrix
