#include "platform/posix/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quadrix {
namespace {

bool must_wait(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Polls `descriptor` for `events`, `timeout` ms at most (-1: no limit),
// asked again when a signal interrupts it: the count of ready descriptors,
// or -1 on an error.
int poll_descriptor(int descriptor, short events, int timeout) {
    pollfd ready{descriptor, events, 0};
    int result;
    do {
        result = ::poll(&ready, 1, timeout);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Waits until `descriptor` is ready for `events`, or has hung up or failed:
// the next call then tells which.
void wait_until_ready(int descriptor, short events) {
    poll_descriptor(descriptor, events, -1);
}

}  // namespace

long long read_descriptor(int descriptor, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, size);
        if (got >= 0) {
            return got;
        }
        if (must_wait(errno)) {
            wait_until_ready(descriptor, POLLIN);
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool read_would_wait(int descriptor) {
    return poll_descriptor(descriptor, POLLIN, 0) != 1;
}

bool write_descriptor(int descriptor, const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(descriptor, at, count);
        if (written >= 0) {
            at += written;
            count -= static_cast<std::size_t>(written);
        } else if (must_wait(errno)) {
            wait_until_ready(descriptor, POLLOUT);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace quadrix
