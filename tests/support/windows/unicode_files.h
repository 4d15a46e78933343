// Files with Unicode names, for the Windows tests: every name here is UTF-8
// and reaches Windows as UTF-16 (the plain read_file and write_file go
// through the ANSI code page, which cannot hold such names).
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace quadrix::test {

std::filesystem::path unicode_path(const std::string& utf8);
void write_unicode_file(const std::string& path, const std::string& bytes);
std::string read_unicode_file(const std::string& path);
bool unicode_file_exists(const std::string& path);
// The names in `folder`, as UTF-8.
std::set<std::string> names_in(const std::string& folder);

}  // namespace quadrix::test
