#pragma once

namespace quadrix {

// Ends the process with `status`: standard output is flushed and every file
// stream still open is written out and closed. Every exit of the program
// goes through here, so a test build can put its own version in its place.
[[noreturn]] void end_process(int status);

}  // namespace quadrix
