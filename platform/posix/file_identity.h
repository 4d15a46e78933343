// When two files are one: the rule the streams use to keep the output off
// the input and the console out of the run's files, as a function of what
// stat(2) or statx(2) tells of each side, so that it can be checked case by
// case without the mounts and devices that make each case.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace quadrix {

struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// What the rule looks at of a file, as st_dev, st_ino, st_rdev, st_mode,
// st_size, st_mtim and st_ctim give it. A loop device seen through to its
// backing file carries that file's device and inode and a regular file's
// type (see identify in stream.cpp).
struct FileIdentity {
    std::uint64_t device = 0;       // the file system the node is on
    std::uint64_t inode = 0;        // its number there
    std::uint64_t node_device = 0;  // the device a block or character node stands for
    std::uint32_t mode = 0;         // type and permission bits
    std::uint64_t size = 0;
    FileTime modified;
    FileTime changed;
};

// Only a file that keeps its data can be overwritten by a run: a regular
// file or a block device. Writing a terminal, the null device, a FIFO or a
// socket takes nothing from anyone reading the same one, so those pass.
constexpr bool can_be_overwritten(const FileIdentity& file) {
    return S_ISREG(file.mode) || S_ISBLK(file.mode);
}

// An overlay with xino shows a file of a lower layer on another file system
// under the lower inode number with the layer's number in its top bits;
// the kernel gives that number at most the top 32 bits (fewer the fewer
// layers it has), so at most those are dropped from the larger number.
inline constexpr int xino_bits_at_most = 32;

constexpr bool same_but_xino_bits(std::uint64_t mine, std::uint64_t theirs) {
    const std::uint64_t larger = mine > theirs ? mine : theirs;
    const std::uint64_t smaller = mine > theirs ? theirs : mine;
    for (int dropped = 1; dropped <= xino_bits_at_most; ++dropped) {
        if ((larger & (~std::uint64_t{0} >> dropped)) == smaller) {
            return true;
        }
    }
    return false;
}

constexpr bool same_time(const FileTime& mine, const FileTime& theirs) {
    return mine.seconds == theirs.seconds && mine.nanoseconds == theirs.nanoseconds;
}

// One file by its identity: the same device and inode. An overlay
// filesystem shows a file under its own device number: one of its upper
// folder keeps the upper file's inode number, so the same inode number with
// the same size and the same modification time to the nanosecond counts as
// the same file on any two devices too; one of a lower layer under xino
// (above) counts when the change time agrees to the nanosecond as well. A
// false match costs a message, a miss costs the file.
// Two nodes of a block device are one device whatever their inodes, and
// nodes of two devices are two, whatever else they share.
constexpr bool same_identity(const FileIdentity& mine, const FileIdentity& theirs) {
    if (S_ISBLK(mine.mode) && S_ISBLK(theirs.mode)) {
        return mine.node_device == theirs.node_device;
    }
    if (!can_be_overwritten(mine) || !can_be_overwritten(theirs)) {
        return false;
    }
    if (mine.device == theirs.device) {
        return mine.inode == theirs.inode;
    }
    if (mine.size != theirs.size || !same_time(mine.modified, theirs.modified)) {
        return false;
    }
    return mine.inode == theirs.inode || (same_time(mine.changed, theirs.changed) &&
                                          same_but_xino_bits(mine.inode, theirs.inode));
}

}  // namespace quadrix
