// The rule that tells one file from two, case by case: the identities here
// are what stat(2) gives of the nodes, mounts and devices that make each
// case, which run_same_file_test.cpp makes for real as root.
#include "platform/posix/file_identity.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

namespace quadrix::test {
namespace {

// A regular file on device `device`.
FileIdentity regular(std::uint64_t device, std::uint64_t inode) {
    FileIdentity file;
    file.device = device;
    file.inode = inode;
    file.mode = S_IFREG | 0644;
    file.size = 3000;
    file.modified = {1700000000, 123456789};
    file.changed = {1700000001, 987654321};
    return file;
}

// A node in /dev (device `device`) that stands for device `stands_for`.
FileIdentity node(mode_t type, std::uint64_t device, std::uint64_t inode,
                  std::uint64_t stands_for) {
    FileIdentity file;
    file.device = device;
    file.inode = inode;
    file.node_device = stands_for;
    file.mode = type | 0660;
    file.modified = {1700000000, 0};
    file.changed = {1700000000, 0};
    return file;
}

template <typename Change>
FileIdentity changed(FileIdentity file, Change change) {
    change(file);
    return file;
}

struct IdentityCase {
    const char* label;
    FileIdentity mine;
    FileIdentity theirs;
    bool same;
};

constexpr std::uint64_t disk = 0x801;     // a file system
constexpr std::uint64_t overlay = 0x2e;   // another one, showing the same files
constexpr std::uint64_t dev_fs = 0x5;     // where the device nodes are
constexpr std::uint64_t other_fs = 0x32;  // a copy of a node made with mknod
const std::uint64_t loop0 = makedev(7, 0);
const std::uint64_t loop1 = makedev(7, 1);

std::vector<IdentityCase> identity_cases() {
    const FileIdentity file = regular(disk, 4242);
    // Under xino an overlay shows a lower file under its inode number with
    // the layer's number in the top bits: one bit for one layer, up to 32.
    const std::uint64_t low = 0x12345678;
    const FileIdentity lower = changed(file, [&](FileIdentity& f) { f.inode = low; });
    const auto shown_with = [&](std::uint64_t top_bits) {
        return changed(lower, [&](FileIdentity& f) {
            f.device = overlay;
            f.inode = low | top_bits;
        });
    };
    return {
        {"one file", file, file, true},
        {"another inode of the device", file,
         changed(file, [](FileIdentity& f) { f.inode = 4243; }), false},
        {"the same inode number on another device, other size", file,
         changed(file,
                 [](FileIdentity& f) {
                     f.device = overlay;
                     f.size = 3001;
                 }),
         false},
        {"the same inode number on another device, other modification time", file,
         changed(file,
                 [](FileIdentity& f) {
                     f.device = overlay;
                     f.modified.nanoseconds += 1;
                 }),
         false},
        {"an overlay's upper file: inode, size and modification time agree", file,
         changed(file,
                 [](FileIdentity& f) {
                     f.device = overlay;
                     f.changed.seconds += 5;
                 }),
         true},
        {"xino, one bit", lower, shown_with(std::uint64_t{1} << 63), true},
        {"xino, one bit, the other way round", shown_with(std::uint64_t{1} << 63), lower, true},
        {"xino, 32 bits", lower, shown_with(std::uint64_t{1} << 32), true},
        {"xino, 33 bits", lower, shown_with(std::uint64_t{1} << 31), false},
        {"xino, other change time", lower,
         changed(shown_with(std::uint64_t{1} << 40),
                 [](FileIdentity& f) { f.changed.nanoseconds += 1; }),
         false},
        {"xino, other size", lower,
         changed(shown_with(std::uint64_t{1} << 40), [](FileIdentity& f) { f.size += 1; }), false},
        {"two nodes of one block device", node(S_IFBLK, dev_fs, 300, loop0),
         node(S_IFBLK, other_fs, 17, loop0), true},
        {"two block devices beside each other", node(S_IFBLK, dev_fs, 300, loop0),
         node(S_IFBLK, dev_fs, 301, loop1), false},
        {"two block devices, nodes of one inode number on two file systems",
         node(S_IFBLK, dev_fs, 300, loop0), node(S_IFBLK, other_fs, 300, loop1), false},
        {"a terminal named twice", node(S_IFCHR, dev_fs, 9, makedev(136, 2)),
         node(S_IFCHR, dev_fs, 9, makedev(136, 2)), false},
        {"a FIFO named twice", changed(file, [](FileIdentity& f) { f.mode = S_IFIFO | 0600; }),
         changed(file, [](FileIdentity& f) { f.mode = S_IFIFO | 0600; }), false},
    };
}

TEST(FileIdentity, OneFileOrTwoByTheRule) {
    for (const IdentityCase& c : identity_cases()) {
        EXPECT_EQ(same_identity(c.mine, c.theirs), c.same) << c.label;
        EXPECT_EQ(same_identity(c.theirs, c.mine), c.same) << c.label << ", the other way round";
    }
}

}  // namespace
}  // namespace quadrix::test
