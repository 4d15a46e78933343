#include "support/windows/unicode_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quadrix::test {

std::filesystem::path unicode_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void write_unicode_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(unicode_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string read_unicode_file(const std::string& path) {
    std::ifstream in(unicode_path(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool unicode_file_exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(unicode_path(path), ignored);
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(unicode_path(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.insert(std::string(name.begin(), name.end()));
    }
    return names;
}

}  // namespace quadrix::test
