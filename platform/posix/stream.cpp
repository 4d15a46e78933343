#include <fcntl.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/file_identity.h"
#include "platform/stream_host.h"

namespace quadrix {
namespace {

FileTime time_of(const timespec& time) {
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

FileTime time_of(const statx_timestamp& time) {
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_rdev),
            static_cast<std::uint32_t>(info.st_mode),
            static_cast<std::uint64_t>(info.st_size),
            time_of(info.st_mtim),
            time_of(info.st_ctim)};
}

FileIdentity identity_of(const struct statx& info) {
    return {static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
            info.stx_ino,
            static_cast<std::uint64_t>(makedev(info.stx_rdev_major, info.stx_rdev_minor)),
            info.stx_mode,
            info.stx_size,
            time_of(info.stx_mtime),
            time_of(info.stx_ctime)};
}

// The attributes as the file system has them now: a FUSE mount (a bindfs
// mirror, say) answers fstat from what it cached, which may be a size and
// a time from before a change made through another route, and the two
// sides of one file would then look like two. AT_STATX_FORCE_SYNC asks it
// afresh; local file systems pass over the flag. Where statx is refused
// (an old kernel or emulator) fstat and stat take its place.
bool look_up(int at, const char* name, int flags, FileIdentity& file) {
    struct statx fresh {};
    if (::statx(at, name, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) == 0) {
        file = identity_of(fresh);
        return true;
    }
    struct stat info {};
    if (::fstatat(at, name, &info, flags) != 0) {
        return false;
    }
    file = identity_of(info);
    return true;
}

bool is_loop_device(const FileIdentity& file) {
    return S_ISBLK(file.mode) && major(file.node_device) == LOOP_MAJOR;
}

// A loop device stands on a loop device (or another block device) where
// one was set up on another: a chain is seen through this deep at most, so
// that the look ends however the chain was made.
constexpr int loops_seen_through_at_most = 8;

// The name of a loop device's backing file, as the kernel gives it in
// sysfs, else as its setter recorded it (cut at LO_NAME_SIZE).
// Invariant: backing_name holds a NUL-terminated name, or is empty.
char backing_name[4096];

const char* name_behind(const FileIdentity& loop_device, const loop_info64& loop) {
    char where[64];
    std::snprintf(where, sizeof where, "/sys/dev/block/%u:%u/loop/backing_file",
                  major(loop_device.node_device), minor(loop_device.node_device));
    backing_name[0] = '\0';
    const int fd = ::open(where, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const long long got = read_descriptor(fd, backing_name, sizeof backing_name - 1);
        ::close(fd);
        const std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
        backing_name[length] = '\0';
        if (length > 0 && backing_name[length - 1] == '\n') {
            backing_name[length - 1] = '\0';
        }
    }
    if (backing_name[0] == '\0') {
        std::memcpy(backing_name, loop.lo_file_name, sizeof loop.lo_file_name);
        backing_name[sizeof loop.lo_file_name - 1] = '\0';
    }
    assert(std::strlen(backing_name) < sizeof backing_name);
    return backing_name;
}

// A loop device holds the data of the file behind it, so it takes that
// file's identity (and counts as a file that keeps its data): the device
// and inode the kernel gives, and what the file's name shows when it
// leads to that very file, which may be a block device and, if a loop
// device, is looked through in turn. One that is not set up, or cannot be
// asked, stays a block device. `fd` is open on `file`.
void see_through_loops(FileIdentity& file, int fd) {
    int device = fd;
    for (int depth = 0; depth < loops_seen_through_at_most && is_loop_device(file); ++depth) {
        loop_info64 loop{};
        if (::ioctl(device, LOOP_GET_STATUS64, &loop) != 0) {
            break;
        }
        FileIdentity behind{};
        const bool named = look_up(AT_FDCWD, name_behind(file, loop), 0, behind) &&
                           behind.device == loop.lo_device && behind.inode == loop.lo_inode;
        if (!named) {
            file.device = loop.lo_device;
            file.inode = loop.lo_inode;
            file.mode = S_IFREG | (file.mode & 07777);
            break;
        }
        file = behind;
        if (device != fd) {
            ::close(device);
        }
        device =
            is_loop_device(file) ? ::open(backing_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
        if (device < 0) {
            device = fd;
            break;
        }
    }
    if (device != fd) {
        ::close(device);
    }
}

bool identify(int fd, FileIdentity& file) {
    if (!look_up(fd, "", AT_EMPTY_PATH, file)) {
        return false;
    }
    see_through_loops(file, fd);
    return true;
}

// By name, links followed. Only a loop device is opened, to ask it.
bool identify(const char* name, FileIdentity& file) {
    if (!look_up(AT_FDCWD, name, 0, file)) {
        return false;
    }
    if (is_loop_device(file)) {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            see_through_loops(file, fd);
            ::close(fd);
        }
    }
    return true;
}

// Whether `mine` may be the file open as `descriptor`: it is, or the
// descriptor cannot be asked. For the refusals, where a false match costs
// a message and a miss may cost the file.
bool may_be_file_of(const FileIdentity& mine, int descriptor) {
    FileIdentity theirs;
    return descriptor >= 0 && (!identify(descriptor, theirs) || same_identity(mine, theirs));
}

int descriptor_of(const Stream* other) {
    return other != nullptr ? other->file : -1;
}

// Whether `name` (links followed) already is the file open as `descriptor`.
// Asked before opening for writing, since that open may fail for a file the
// program could read, such as a read-only input.
bool names_file_of(const char* name, int descriptor) {
    FileIdentity mine;
    return descriptor >= 0 && identify(name, mine) && may_be_file_of(mine, descriptor);
}

// The same of a file just opened, which may be it when it cannot be asked.
bool opened_file_of(int fd, int descriptor) {
    FileIdentity mine;
    return descriptor >= 0 && (!identify(fd, mine) || may_be_file_of(mine, descriptor));
}

// A pipe or a socket is one by its device and inode, as /dev/stdout (a
// link through /proc) shows it; a FIFO is one by its own.
bool is_pipe_of(const struct stat& mine, int descriptor) {
    struct stat theirs {};
    return (S_ISFIFO(mine.st_mode) || S_ISSOCK(mine.st_mode)) &&
           ::fstat(descriptor, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

bool names_pipe_of(const char* name, int descriptor) {
    struct stat mine {};
    return ::stat(name, &mine) == 0 && is_pipe_of(mine, descriptor);
}

// A name whose pipe could not be asked for above opens that pipe anew.
bool opened_pipe_of(int fd, int descriptor) {
    struct stat mine {};
    return ::fstat(fd, &mine) == 0 && is_pipe_of(mine, descriptor);
}

// Standard input's own file, however it is named (/dev/stdin opens it
// anew at its start), is read through a copy of descriptor 0, which shares
// its offset, when the console took answers from it: the run reads on just
// after them, and leaves the offset where it stopped. Where no answer came
// from standard input its offset is another's (a shell's read loop over a
// list that names itself, a dd that skipped a header): the input is then
// `fd`, opened by name at its start, as it is elsewhere, and standard input
// stays where it was. -1 (and `fd` closed) where standard input may be the
// file the console took answers from but cannot be read on from there:
// read from its start or from a wrong offset, the run would convert the
// answers too, or miss data.
int read_on_standard_input(const FileIdentity& info, int fd) {
    if (!console_took_input()) {
        return fd;
    }
    FileIdentity standard;
    const bool known = identify(STDIN_FILENO, standard);
    if (known && !same_identity(info, standard)) {
        return fd;
    }
    // The console read it, so it is open for reading.
    const int shared =
        known && console_input_in_place() ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    ::close(fd);
    return shared;
}

// A truncate that a signal interrupts has done nothing yet: it is asked again.
bool empty_file(int fd) {
    int result;
    do {
        result = ::ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

bool standard_output_is_named(const char* name) {
    return names_file_of(name, STDOUT_FILENO);
}

bool standard_error_is_named(const char* name) {
    return names_file_of(name, STDERR_FILENO);
}

bool standard_output_pipe_is_named(const char* name) {
    return names_pipe_of(name, STDOUT_FILENO);
}

bool standard_error_pipe_is_named(const char* name) {
    return names_pipe_of(name, STDERR_FILENO);
}

OpenOutcome open_file_for_reading(const char* name, FileHandle& file) {
    // Standard output's or standard error's own pipe, FIFO or socket (as
    // /dev/stdout names it) has the run itself among its writers: its data
    // would never end, and a read would wait for ever.
    if (names_pipe_of(name, STDOUT_FILENO) || names_pipe_of(name, STDERR_FILENO)) {
        return OpenOutcome::failed;
    }
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return OpenOutcome::failed;
    }
    FileIdentity info;
    if (!identify(fd, info) || S_ISDIR(info.mode)) {
        ::close(fd);
        return OpenOutcome::failed;
    }
    if (may_be_file_of(info, STDOUT_FILENO)) {
        ::close(fd);
        return OpenOutcome::console_file;
    }
    file = read_on_standard_input(info, fd);
    return file >= 0 ? OpenOutcome::opened : OpenOutcome::failed;
}

// Creates or opens the file without emptying it, so that a file that turns
// out to be the one kept apart, or standard output's, is left as it was; an
// existing regular file is emptied only after those tests.
OpenOutcome open_file_for_writing(const char* name, const Stream* keep_apart, FileHandle& file) {
    if (names_file_of(name, descriptor_of(keep_apart))) {
        return OpenOutcome::same_file;
    }
    if (names_file_of(name, STDOUT_FILENO)) {
        return OpenOutcome::console_file;
    }
    // Standard output's own pipe is written through descriptor 1 itself: a
    // socket's /dev/stdout cannot be opened. The console has turned away
    // from it already, unless its own lookup of the name failed: it turns
    // here, and a pipe that holds console text is refused, as
    // keep_console_out_of_files does.
    if (names_pipe_of(name, STDOUT_FILENO)) {
        if (console_wrote_output()) {
            return OpenOutcome::console_file;
        }
        console_leave_standard_output();
        file = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        return file >= 0 ? OpenOutcome::opened : OpenOutcome::failed;
    }
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return OpenOutcome::failed;
    }
    // Asked again of the file opened: another may have been put in its
    // place since the name was looked at.
    const OpenOutcome refused =
        opened_file_of(fd, descriptor_of(keep_apart)) ? OpenOutcome::same_file
        : opened_file_of(fd, STDOUT_FILENO) || opened_pipe_of(fd, STDOUT_FILENO)
            ? OpenOutcome::console_file
            : OpenOutcome::opened;
    if (refused != OpenOutcome::opened) {
        ::close(fd);
        return refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && !empty_file(fd))) {
        ::close(fd);
        return OpenOutcome::failed;
    }
    file = fd;
    return OpenOutcome::opened;
}

long long read_file_bytes(FileHandle file, unsigned char* buffer, std::size_t capacity) {
    return read_descriptor(file, buffer, capacity);
}

// Line ends are a single line feed here: text is written as it is.
bool write_file_bytes(FileHandle file, const unsigned char* bytes, std::size_t count, bool) {
    return write_descriptor(file, bytes, count);
}

bool close_file(FileHandle file) {
    // Linux releases the descriptor even when close reports EINTR.
    return ::close(file) == 0 || errno == EINTR;
}

void flush_console_before_waiting(FileHandle file) {
    if (console_holds_output() && read_would_wait(file)) {
        console_flush();
    }
}

}  // namespace quadrix
