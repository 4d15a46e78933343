// The command line: mode letters, the quiet letter, the output extension,
// the help and licence letters, and up to two file names.
#pragma once

#include "engine/run_state.h"

namespace quadrix {

// Walks argv[1..argc-1] from left to right, stores settings and names in
// `state`, and returns the number of names stored (0 to 2). A help or
// licence request, and every error, ends the process from in here.
// Before any word is taken, the console is told of every word that names
// a file, or would had the run not ended before it.
int parse_arguments(RunState& state, int argc, char** argv);

}  // namespace quadrix
