#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/stream_host.h"

namespace quadrix {
namespace {

bool is_same_file(const struct stat& mine, const Stream* other) {
    struct stat theirs {};
    return other != nullptr && ::fstat(other->file, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

// Whether `name` (links followed) already is the file of `other`. Asked
// before opening for writing, since that open may fail for a file the
// program could read, such as a read-only input.
bool names_same_file(const char* name, const Stream* other) {
    struct stat mine {};
    return other != nullptr && ::stat(name, &mine) == 0 && is_same_file(mine, other);
}

bool opened_same_file(int fd, const Stream* other) {
    struct stat mine {};
    return other != nullptr && ::fstat(fd, &mine) == 0 && is_same_file(mine, other);
}

}  // namespace

bool open_file_for_reading(const char* name, FileHandle& file) {
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return false;
    }
    file = fd;
    return fd >= 0;
}

// Creates or opens the file without emptying it, so that a file that turns
// out to be the one kept apart is left as it was; an existing regular file
// is emptied only after that test.
OpenOutcome open_file_for_writing(const char* name, const Stream* keep_apart, FileHandle& file) {
    if (names_same_file(name, keep_apart)) {
        return OpenOutcome::same_file;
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
    if (opened_same_file(fd, keep_apart)) {
        ::close(fd);
        return OpenOutcome::same_file;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return OpenOutcome::failed;
    }
    file = fd;
    return OpenOutcome::opened;
}

long long read_file_bytes(FileHandle file, unsigned char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(file, buffer, capacity);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Line ends are a single line feed here: text is written as it is.
bool write_file_bytes(FileHandle file, const unsigned char* bytes, std::size_t count, bool) {
    while (count > 0) {
        const ssize_t written = ::write(file, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool close_file(FileHandle file) {
    // Linux releases the descriptor even when close reports EINTR.
    return ::close(file) == 0 || errno == EINTR;
}

void flush_console_before_waiting(FileHandle file) {
    if (!console_holds_output()) {
        return;
    }
    pollfd ready{file, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) {
        console_flush();
    }
}

}  // namespace quadrix
