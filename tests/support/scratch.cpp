#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quadrix::test {

namespace {
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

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

std::string reference_encode(const std::string& bytes) {
    std::string text;
    std::size_t column = 0;
    const auto put = [&](unsigned value) {
        text += letters[value & 0x3F];
        if (++column == 60) {
            text += '\n';
            column = 0;
        }
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned bits = (b0 << 16) | (b1 << 8) | b2;
        put(bits >> 18);
        put(bits >> 12);
        if (left > 1) {
            put(bits >> 6);
        }
        if (left > 2) {
            put(bits);
        }
    }
    return text;
}

std::string reference_decode(const std::string& text) {
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    for (const char c : text) {
        const char* found = c == '\0' ? nullptr : std::strchr(letters, c);
        if (found == nullptr) {
            continue;
        }
        bits = (bits << 6) | static_cast<unsigned>(found - letters);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return bytes;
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
