#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quadrix::test {

#if defined(_WIN32)
// Windows has no mkdtemp: a name from the process and a counter, taken once
// it could be made. Forward slashes, so that file() joins names the same way.
ScratchDir::ScratchDir() {
    static unsigned made = 0;
    const std::string base = std::filesystem::temp_directory_path().generic_string();
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string name = base + "/quadrix-test-" + std::to_string(::GetCurrentProcessId()) +
                                 "-" + std::to_string(made++);
        std::error_code error;
        if (std::filesystem::create_directory(name, error)) {
            path_ = name;
            return;
        }
    }
    ADD_FAILURE() << "cannot make a scratch folder";
}
#else
ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quadrix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder";
    }
    path_ = pattern;
}
#endif

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

}  // namespace quadrix::test
