// The console texts of a run, built the way the programs print them.
#pragma once

#include <cstdint>
#include <string>

namespace quadrix::test {

std::string banner();
// The notice lines of a run that is not quiet.
std::string notice();
std::string initializing(const std::string& output_name);
// "%9lu characters converted." ending with `end` ('\r' first, '\n' last).
std::string count_line(std::uint64_t count, char end);
// A progress line: the count alone, ending with '\r'.
std::string progress(std::uint64_t count);
// Console text of a whole run that is not quiet and has both names on the
// command line: banner to final count, with the given progress counts.
std::string plain_run(const std::string& output_name, std::uint64_t count,
                      std::initializer_list<std::uint64_t> progress_counts = {});
// The usage page, the pause, and the description page.
std::string help_pages();

}  // namespace quadrix::test
