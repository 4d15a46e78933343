// A library preloaded into a program (LD_PRELOAD) that makes one of its
// system calls fail, for the tests that check what a run does when each
// call it makes fails in turn. It wraps the C library's functions that the
// programs call for their files and the console, counts every call of each
// kind, and is set by two variables:
//
//   QUADRIX_FAULT         "KIND N EFFECT": the Nth call of KIND (open, read,
//                         write, close, fstat (statx and fstatat of a
//                         descriptor too), stat, lseek, ioctl, isatty,
//                         fcntl, dup, poll, ftruncate) fails with the errno
//                         EFFECT names (EIO, EINTR, ...), or, for read and
//                         write, "short" moves half the bytes asked for.
//                         EINTR, EAGAIN and a short count happen once, as
//                         they do on a host; any other error stays: every
//                         later call of that kind fails the same way, on the
//                         same descriptor for the calls that take one. A
//                         test of a name (stat) fails once too: the program
//                         asks a name once for each test and asks again of
//                         the file it opens, and what a name leads to may
//                         change between two lookups.
//   QUADRIX_FAULT_REPORT  a file that gets a line "injected KIND DESCRIPTOR"
//                         when the fault is made (-1 for a call by name), and
//                         at the exit a line "KIND COUNT" for each kind called.
//
// The programs end through _Exit, which is wrapped too, to write the counts.
// Only the calls the programs make through the C library are seen; the
// library's own calls from inside itself are not.
// The C library's own functions are defined here, by their plain names:
// not renamed for large files, nor as the headers' fortified inline
// versions, whatever the build asks of the program's own sources.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind {
    kind_open,
    kind_read,
    kind_write,
    kind_close,
    kind_fstat,
    kind_stat,
    kind_lseek,
    kind_ioctl,
    kind_isatty,
    kind_fcntl,
    kind_dup,
    kind_poll,
    kind_ftruncate,
    kind_count
};

constexpr const char* kind_names[kind_count] = {"open", "read",  "write",    "close",  "fstat",
                                                "stat", "lseek", "ioctl",    "isatty", "fcntl",
                                                "dup",  "poll",  "ftruncate"};

struct ErrorName {
    const char* name;
    int value;
};

constexpr ErrorName error_names[] = {
    {"EINTR", EINTR},   {"EAGAIN", EAGAIN},       {"EIO", EIO},       {"ENOSPC", ENOSPC},
    {"EBADF", EBADF},   {"EFBIG", EFBIG},         {"EPIPE", EPIPE},   {"EACCES", EACCES},
    {"EPERM", EPERM},   {"ENOENT", ENOENT},       {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
    {"ENOMEM", ENOMEM}, {"EOVERFLOW", EOVERFLOW}, {"ESPIPE", ESPIPE}, {"EINVAL", EINVAL},
    {"ENOTTY", ENOTTY}, {"EISDIR", EISDIR},       {"EDQUOT", EDQUOT}, {"ELOOP", ELOOP},
    {"EROFS", EROFS},   {"ETXTBSY", ETXTBSY},     {"ENOLCK", ENOLCK}, {"EFAULT", EFAULT}};

// The fault asked for, read from the environment at the first call.
struct Fault {
    bool parsed = false;
    int kind = -1;          // -1: no fault
    unsigned long nth = 0;  // which call of `kind`, from 1
    int error = 0;          // the errno to give, 0 for a short count
    bool lasting = false;   // whether later calls fail too
    bool made = false;      // whether it has been made
    int descriptor = -1;    // the descriptor it was made on, -1: none
    const char* report = nullptr;
};

Fault fault;
unsigned long calls[kind_count];

void* next_function(const char* name) {
    return ::dlsym(RTLD_NEXT, name);
}

template <typename Function>
Function real(Function& slot, const char* name) {
    if (slot == nullptr) {
        slot = reinterpret_cast<Function>(next_function(name));
    }
    return slot;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);

OpenFunction real_open = nullptr;
WriteFunction real_write = nullptr;
CloseFunction real_close = nullptr;

int parse_error(const char* name) {
    for (const ErrorName& known : error_names) {
        if (std::strcmp(known.name, name) == 0) {
            return known.value;
        }
    }
    return -1;
}

void parse_fault() {
    fault.parsed = true;
    fault.report = std::getenv("QUADRIX_FAULT_REPORT");
    const char* setting = std::getenv("QUADRIX_FAULT");
    if (setting == nullptr) {
        return;
    }
    // "KIND N EFFECT", one blank between.
    char kind[16] = {};
    const char* blank = std::strchr(setting, ' ');
    if (blank == nullptr || static_cast<std::size_t>(blank - setting) >= sizeof kind) {
        return;
    }
    std::memcpy(kind, setting, static_cast<std::size_t>(blank - setting));
    char* effect = nullptr;
    const unsigned long nth = std::strtoul(blank + 1, &effect, 10);
    if (nth == 0 || *effect != ' ') {
        return;
    }
    ++effect;
    const int error = std::strcmp(effect, "short") == 0 ? 0 : parse_error(effect);
    for (int k = 0; k < kind_count; ++k) {
        if (std::strcmp(kind_names[k], kind) == 0 && error >= 0) {
            fault.kind = k;
            fault.nth = nth;
            fault.error = error;
            fault.lasting = error != 0 && error != EINTR && error != EAGAIN && k != kind_stat;
        }
    }
}

// Appends `text` to the report, through the C library's own calls so that
// they are neither counted nor failed.
void report(const char* text) {
    if (fault.report == nullptr) {
        return;
    }
    const int fd =
        real(real_open, "open64")(fault.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    real(real_write, "write")(fd, text, std::strlen(text));
    real(real_close, "close")(fd);
}

// What the call of `kind` on `descriptor` (-1 for a call by name) is to
// do: 0 to go through, an errno to fail with, or -1 for a short count.
int count_call(Kind kind, int descriptor) {
    if (!fault.parsed) {
        parse_fault();
    }
    const unsigned long nth = ++calls[kind];
    if (fault.kind != kind) {
        return 0;
    }
    if (fault.made) {
        return fault.lasting && descriptor == fault.descriptor ? fault.error : 0;
    }
    if (nth != fault.nth) {
        return 0;
    }
    fault.made = true;
    fault.descriptor = descriptor;
    char line[64];
    std::snprintf(line, sizeof line, "injected %s %d\n", kind_names[kind], descriptor);
    report(line);
    return fault.error == 0 ? -1 : fault.error;
}

// A short count where one can be made: half, at least one byte.
size_t shortened(int effect, size_t count) {
    return effect < 0 && count > 1 ? count / 2 : count;
}

template <typename Result>
Result fail_with(int error) {
    errno = error;
    return static_cast<Result>(-1);
}

// The files of gcc's coverage run time (preset coverage), which a program
// writes at its exit through the same calls: opened, locked and closed
// untouched and uncounted, as the run's own calls are all made by then.
bool coverage_descriptors[1024];

bool is_coverage_data(const char* file) {
    const std::size_t length = std::strlen(file);
    return length >= 5 && std::strcmp(file + length - 5, ".gcda") == 0;
}

int mark_coverage(int fd) {
    if (fd >= 0 && static_cast<std::size_t>(fd) < sizeof coverage_descriptors) {
        coverage_descriptors[fd] = true;
    }
    return fd;
}

bool is_coverage_descriptor(int fd) {
    return fd >= 0 && static_cast<std::size_t>(fd) < sizeof coverage_descriptors &&
           coverage_descriptors[fd];
}

int open_call(OpenFunction& slot, const char* name, const char* file, int flags, mode_t mode) {
    if (is_coverage_data(file)) {
        return mark_coverage(real(slot, name)(file, flags, mode));
    }
    const int effect = count_call(kind_open, -1);
    return effect > 0 ? fail_with<int>(effect) : real(slot, name)(file, flags, mode);
}

int openat_call(OpenAtFunction& slot, const char* name, int folder, const char* file, int flags,
                mode_t mode) {
    if (is_coverage_data(file)) {
        return mark_coverage(real(slot, name)(folder, file, flags, mode));
    }
    const int effect = count_call(kind_open, -1);
    return effect > 0 ? fail_with<int>(effect) : real(slot, name)(folder, file, flags, mode);
}

// Whether open's third argument is there to be read.
bool takes_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

template <typename Function, typename... Arguments>
auto by_descriptor(Kind kind, Function& slot, const char* name, int descriptor,
                   Arguments... arguments) {
    const int effect = is_coverage_descriptor(descriptor) ? 0 : count_call(kind, descriptor);
    using Result = decltype(real(slot, name)(descriptor, arguments...));
    return effect > 0 ? fail_with<Result>(effect) : real(slot, name)(descriptor, arguments...);
}

bool asks_descriptor(const char* name, int flags) {
    return (flags & AT_EMPTY_PATH) != 0 && name != nullptr && name[0] == '\0';
}

template <typename Function, typename... Arguments>
int by_name(Function& slot, const char* name, Arguments... arguments) {
    const int effect = count_call(kind_stat, -1);
    return effect > 0 ? fail_with<int>(effect) : real(slot, name)(arguments...);
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
ReadFunction real_read = nullptr;

using FstatFunction = int (*)(int, struct stat*);
using Fstat64Function = int (*)(int, struct stat64*);
using StatFunction = int (*)(const char*, struct stat*);
using Stat64Function = int (*)(const char*, struct stat64*);
using FstatatFunction = int (*)(int, const char*, struct stat*, int);
using Fstatat64Function = int (*)(int, const char*, struct stat64*, int);
using StatxFunction = int (*)(int, const char*, int, unsigned, struct statx*);
using LseekFunction = off_t (*)(int, off_t, int);
using Lseek64Function = off64_t (*)(int, off64_t, int);
using IoctlFunction = int (*)(int, unsigned long, void*);
using IsattyFunction = int (*)(int);
using FcntlFunction = int (*)(int, int, void*);
using DupFunction = int (*)(int);
using Dup2Function = int (*)(int, int);
using Dup3Function = int (*)(int, int, int);
using PollFunction = int (*)(pollfd*, nfds_t, int);
using FtruncateFunction = int (*)(int, off_t);
using Ftruncate64Function = int (*)(int, off64_t);
using ExitFunction = void (*)(int);

OpenFunction real_open_plain = nullptr;
OpenAtFunction real_openat = nullptr;
OpenAtFunction real_openat64 = nullptr;
FstatFunction real_fstat = nullptr;
Fstat64Function real_fstat64 = nullptr;
StatFunction real_stat = nullptr;
Stat64Function real_stat64 = nullptr;
StatFunction real_lstat = nullptr;
Stat64Function real_lstat64 = nullptr;
FstatatFunction real_fstatat = nullptr;
Fstatat64Function real_fstatat64 = nullptr;
StatxFunction real_statx = nullptr;
LseekFunction real_lseek = nullptr;
Lseek64Function real_lseek64 = nullptr;
IoctlFunction real_ioctl = nullptr;
IsattyFunction real_isatty = nullptr;
FcntlFunction real_fcntl = nullptr;
FcntlFunction real_fcntl64 = nullptr;
DupFunction real_dup = nullptr;
Dup2Function real_dup2 = nullptr;
Dup3Function real_dup3 = nullptr;
PollFunction real_poll = nullptr;
FtruncateFunction real_ftruncate = nullptr;
Ftruncate64Function real_ftruncate64 = nullptr;
ExitFunction real_exit = nullptr;

void report_counts() {
    if (!fault.parsed) {
        parse_fault();
    }
    char lines[kind_count * 32] = {};
    std::size_t length = 0;
    for (int k = 0; k < kind_count; ++k) {
        if (calls[k] > 0) {
            length += static_cast<std::size_t>(std::snprintf(lines + length, sizeof lines - length,
                                                             "%s %lu\n", kind_names[k], calls[k]));
        }
    }
    report(lines);
}

}  // namespace

extern "C" {

int open(const char* file, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return open_call(real_open_plain, "open", file, flags, mode);
}

int open64(const char* file, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return open_call(real_open, "open64", file, flags, mode);
}

int openat(int folder, const char* file, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return openat_call(real_openat, "openat", folder, file, flags, mode);
}

int openat64(int folder, const char* file, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return openat_call(real_openat64, "openat64", folder, file, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
    const int effect = count_call(kind_read, fd);
    return effect > 0 ? fail_with<ssize_t>(effect)
                      : real(real_read, "read")(fd, buffer, shortened(effect, count));
}

ssize_t write(int fd, const void* bytes, size_t count) {
    const int effect = count_call(kind_write, fd);
    return effect > 0 ? fail_with<ssize_t>(effect)
                      : real(real_write, "write")(fd, bytes, shortened(effect, count));
}

int close(int fd) {
    return by_descriptor(kind_close, real_close, "close", fd);
}

int fstat(int fd, struct stat* info) {
    return by_descriptor(kind_fstat, real_fstat, "fstat", fd, info);
}

int fstat64(int fd, struct stat64* info) {
    return by_descriptor(kind_fstat, real_fstat64, "fstat64", fd, info);
}

int stat(const char* name, struct stat* info) {
    return by_name(real_stat, "stat", name, info);
}

int stat64(const char* name, struct stat64* info) {
    return by_name(real_stat64, "stat64", name, info);
}

int lstat(const char* name, struct stat* info) {
    return by_name(real_lstat, "lstat", name, info);
}

int lstat64(const char* name, struct stat64* info) {
    return by_name(real_lstat64, "lstat64", name, info);
}

// With AT_EMPTY_PATH and no name these ask the descriptor itself, as fstat.
int fstatat(int folder, const char* name, struct stat* info, int flags) {
    return asks_descriptor(name, flags)
               ? by_descriptor(kind_fstat, real_fstatat, "fstatat", folder, name, info, flags)
               : by_name(real_fstatat, "fstatat", folder, name, info, flags);
}

int fstatat64(int folder, const char* name, struct stat64* info, int flags) {
    return asks_descriptor(name, flags)
               ? by_descriptor(kind_fstat, real_fstatat64, "fstatat64", folder, name, info, flags)
               : by_name(real_fstatat64, "fstatat64", folder, name, info, flags);
}

int statx(int folder, const char* name, int flags, unsigned mask, struct statx* info) {
    return asks_descriptor(name, flags)
               ? by_descriptor(kind_fstat, real_statx, "statx", folder, name, flags, mask, info)
               : by_name(real_statx, "statx", folder, name, flags, mask, info);
}

off_t lseek(int fd, off_t offset, int whence) {
    return by_descriptor(kind_lseek, real_lseek, "lseek", fd, offset, whence);
}

off64_t lseek64(int fd, off64_t offset, int whence) {
    return by_descriptor(kind_lseek, real_lseek64, "lseek64", fd, offset, whence);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return by_descriptor(kind_ioctl, real_ioctl, "ioctl", fd, request, argument);
}

// isatty asks the terminal through ioctl inside the C library, where the
// ioctl above does not see it: its failure is 0 with errno set.
int isatty(int fd) {
    const int effect = count_call(kind_isatty, fd);
    if (effect > 0) {
        errno = effect;
        return 0;
    }
    return real(real_isatty, "isatty")(fd);
}

int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return by_descriptor(kind_fcntl, real_fcntl, "fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return by_descriptor(kind_fcntl, real_fcntl64, "fcntl64", fd, command, argument);
}

int dup(int fd) {
    return by_descriptor(kind_dup, real_dup, "dup", fd);
}

int dup2(int fd, int target) {
    return by_descriptor(kind_dup, real_dup2, "dup2", fd, target);
}

int dup3(int fd, int target, int flags) {
    return by_descriptor(kind_dup, real_dup3, "dup3", fd, target, flags);
}

// <poll.h> declares the array write-only, which it is not: poll reads each
// descriptor and its events.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
int poll(pollfd* descriptors, nfds_t count, int timeout) {
    const int effect = count_call(kind_poll, count > 0 ? descriptors[0].fd : -1);
    return effect > 0 ? fail_with<int>(effect)
                      : real(real_poll, "poll")(descriptors, count, timeout);
}
#pragma GCC diagnostic pop

int ftruncate(int fd, off_t length) {
    return by_descriptor(kind_ftruncate, real_ftruncate, "ftruncate", fd, length);
}

int ftruncate64(int fd, off64_t length) {
    return by_descriptor(kind_ftruncate, real_ftruncate64, "ftruncate64", fd, length);
}

void _Exit(int status) {
    report_counts();
    real(real_exit, "_Exit")(status);
    std::abort();
}

}  // extern "C"
