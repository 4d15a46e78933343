#include "support/host.h"

#include <gtest/gtest.h>

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quadrix::test {

#if defined(_WIN32)
constexpr bool windows_host = true;
#else
constexpr bool windows_host = false;
#endif

FaultNames make_fault_names(const ScratchDir& dir) {
    if (windows_host) {
        return {"Z:\\dev\\full", "Z:\\proc\\self\\mem", "Z:\\dev\\null"};
    }
    FaultNames names{"full", "mem", "null"};
    std::filesystem::create_symlink("/dev/full", dir.file(names.full));
    std::filesystem::create_symlink("/proc/self/mem", dir.file(names.unreadable));
    std::filesystem::create_symlink("/dev/null", dir.file(names.null));
    return names;
}

std::string fault_path(const ScratchDir& dir, const std::string& name) {
    return windows_host ? name : dir.file(name);
}

const char* missing_here(PosixOnly need) {
    if (!windows_host) {
        return nullptr;
    }
    switch (need) {
        case PosixOnly::symbolic_links:
            return "symbolic links: wine cannot make them, and Windows lets only a privileged user";
        case PosixOnly::file_size_limit:
            return "a file size limit (RLIMIT_FSIZE): Windows has none";
    }
    return "not on this host";
}

void make_folder(const std::string& path) {
    ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
}

void make_hard_link(const std::string& target, const std::string& link) {
#if defined(_WIN32)
    ASSERT_TRUE(::CreateHardLinkA(link.c_str(), target.c_str(), nullptr)) << link;
#else
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0) << link;
#endif
}

void make_sparse_file(const std::string& path, std::uint64_t size) {
    write_file(path, "");
    std::filesystem::resize_file(path, size);
}

std::string host_text(const std::string& lines) {
    if (!windows_host) {
        return lines;
    }
    std::string text;
    text.reserve(lines.size() + lines.size() / 16);
    for (const char c : lines) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    return text;
}

std::string lines_of_host_text(const std::string& text) {
    if (!windows_host) {
        return text;
    }
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (lines.empty() || lines.back() != '\r') {
                ADD_FAILURE() << "a line feed without its carriage return at byte " << i;
                lines += '\n';
                continue;
            }
            lines.back() = '\n';
            continue;
        }
        lines += text[i];
    }
    return lines;
}

}  // namespace quadrix::test
