#include <fcntl.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/console.h"
#include "platform/posix/descriptor_io.h"
#include "platform/stream_host.h"

namespace quadrix {
namespace {

// Only a file that keeps its data can be overwritten by a run: a regular
// file or a block device. Writing a terminal, the null device, a FIFO or a
// socket takes nothing from anyone reading the same one, so those pass.
bool can_be_overwritten(const struct stat& info) {
    return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

// An overlay with xino shows a file of a lower layer on another file system
// under the lower inode number with the layer's number in its top bits;
// the kernel gives that number at most the top 32 bits (fewer the fewer
// layers it has), so at most those are dropped from the larger number.
constexpr int xino_bits_at_most = 32;

bool same_but_xino_bits(std::uint64_t mine, std::uint64_t theirs) {
    const std::uint64_t larger = mine > theirs ? mine : theirs;
    const std::uint64_t smaller = mine > theirs ? theirs : mine;
    for (int dropped = 1; dropped <= xino_bits_at_most; ++dropped) {
        if ((larger & (~std::uint64_t{0} >> dropped)) == smaller) {
            return true;
        }
    }
    return false;
}

bool same_time(const timespec& mine, const timespec& theirs) {
    return mine.tv_sec == theirs.tv_sec && mine.tv_nsec == theirs.tv_nsec;
}

// One file by its identity: the same device and inode. An overlay
// filesystem shows a file under its own device number: one of its upper
// folder keeps the upper file's inode number, so the same inode number with
// the same size and the same modification time to the nanosecond counts as
// the same file on any two devices too; one of a lower layer under xino
// (above) counts when the change time agrees to the nanosecond as well. A
// false match costs a message, a miss costs the file.
// Two nodes of one block device are the same device whatever their inodes.
bool same_identity(const struct stat& mine, const struct stat& theirs) {
    if (S_ISBLK(mine.st_mode) && S_ISBLK(theirs.st_mode) && mine.st_rdev == theirs.st_rdev) {
        return true;
    }
    if (!can_be_overwritten(mine) || !can_be_overwritten(theirs)) {
        return false;
    }
    if (mine.st_dev == theirs.st_dev) {
        return mine.st_ino == theirs.st_ino;
    }
    if (mine.st_size != theirs.st_size || !same_time(mine.st_mtim, theirs.st_mtim)) {
        return false;
    }
    return mine.st_ino == theirs.st_ino || (same_time(mine.st_ctim, theirs.st_ctim) &&
                                            same_but_xino_bits(mine.st_ino, theirs.st_ino));
}

// A loop device holds the data of the file behind it, so it takes that
// file's device and inode (and counts as a file that keeps its data). One
// that is not set up, or cannot be asked, stays a block device.
void see_through_loop(struct stat& info, int fd) {
    loop_info64 loop{};
    if (S_ISBLK(info.st_mode) && major(info.st_rdev) == LOOP_MAJOR &&
        ::ioctl(fd, LOOP_GET_STATUS64, &loop) == 0) {
        info.st_dev = static_cast<dev_t>(loop.lo_device);
        info.st_ino = static_cast<ino_t>(loop.lo_inode);
        info.st_mode = S_IFREG | (info.st_mode & 07777);
    }
}

bool identify(int fd, struct stat& info) {
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    see_through_loop(info, fd);
    return true;
}

// By name, links followed. Only a loop device is opened, to ask it.
bool identify(const char* name, struct stat& info) {
    if (::stat(name, &info) != 0) {
        return false;
    }
    if (S_ISBLK(info.st_mode) && major(info.st_rdev) == LOOP_MAJOR) {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            see_through_loop(info, fd);
            ::close(fd);
        }
    }
    return true;
}

// Whether `mine` may be the file open as `descriptor`: it is, or the
// descriptor cannot be asked. For the refusals, where a false match costs
// a message and a miss may cost the file.
bool may_be_file_of(const struct stat& mine, int descriptor) {
    struct stat theirs {};
    return descriptor >= 0 && (!identify(descriptor, theirs) || same_identity(mine, theirs));
}

int descriptor_of(const Stream* other) {
    return other != nullptr ? other->file : -1;
}

// Whether `name` (links followed) already is the file open as `descriptor`.
// Asked before opening for writing, since that open may fail for a file the
// program could read, such as a read-only input.
bool names_file_of(const char* name, int descriptor) {
    struct stat mine {};
    return descriptor >= 0 && identify(name, mine) && may_be_file_of(mine, descriptor);
}

// The same of a file just opened, which may be it when it cannot be asked.
bool opened_file_of(int fd, int descriptor) {
    struct stat mine {};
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
// its offset: the run reads on just after the answers the console took,
// and leaves the offset where it stopped. Elsewhere `fd` itself. -1 (and
// `fd` closed) where standard input may be the file but cannot be read on
// from there: read from its start or from a wrong offset, the run would
// convert the answers too, or miss data.
int read_on_standard_input(const struct stat& info, int fd) {
    struct stat standard {};
    const bool known = identify(STDIN_FILENO, standard);
    if (known && !same_identity(info, standard)) {
        return fd;
    }
    const int access = ::fcntl(STDIN_FILENO, F_GETFL);
    if (access >= 0 && (access & O_ACCMODE) == O_WRONLY) {
        return fd;  // the console could not read it: nothing was taken
    }
    const int shared = known && access >= 0 && console_input_in_place()
                           ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                           : -1;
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
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return OpenOutcome::failed;
    }
    struct stat info {};
    if (!identify(fd, info) || S_ISDIR(info.st_mode)) {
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
