// The check of a refused run, the same wherever a run must refuse: exit
// status 1, the console text expected, and the input left as it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace quadrix::test {

// The console of a run with both names on the command line that refuses
// its output: everything up to "Initializing", then `error` (" ERROR,
// CANNOT OPEN " or " ERROR, CANNOT OVERWRITE INPUT FILE ") with the name.
std::string output_refusal(const std::string& output, const std::string& error);

// A refused run: status 1, exactly `console` on standard output, and the
// file at `input_path` still holding `input`, byte for byte.
::testing::AssertionResult refused(const RunResult& result, const std::string& console,
                                   const std::string& input_path, const std::string& input);

}  // namespace quadrix::test
