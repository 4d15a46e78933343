#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quadrix {
namespace {

// The program has at most an input and an output open at once.
constexpr int stream_slots = 2;

alignas(64) unsigned char slot_buffers[stream_slots][stream_buffer_size];
Stream slots[stream_slots];

// Writes all `count` bytes, going on after partial writes and interruptions.
bool write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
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

// Fills the buffer anew. False at the end of the data or on a read error.
bool refill(Stream* stream) {
    stream->pos = 0;
    stream->len = 0;
    if (stream->ended) {
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(stream->file, stream->buffer, stream->capacity);
        if (got > 0) {
            stream->len = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        stream->failed = got < 0;
        stream->ended = true;
        return false;
    }
}

// The byte after the one just taken, left in place; -1 when there is none.
int peek_byte(Stream* stream) {
    if (stream->pos < stream->len || refill(stream)) {
        return stream->buffer[stream->pos];
    }
    return -1;
}

bool is_same_file(int fd, const Stream* other) {
    struct stat mine {};
    struct stat theirs {};
    return other != nullptr && ::fstat(fd, &mine) == 0 && ::fstat(other->file, &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

int open_for_reading(const char* name) {
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Creates or opens the file without emptying it, so that a file that turns
// out to be the one kept apart is left as it was; an existing regular file
// is emptied only after that test.
int open_for_writing(const char* name, const Stream* keep_apart, OpenOutcome& outcome) {
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        outcome = OpenOutcome::failed;
        return -1;
    }
    if (is_same_file(fd, keep_apart)) {
        ::close(fd);
        outcome = OpenOutcome::same_file;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        outcome = OpenOutcome::failed;
        return -1;
    }
    outcome = OpenOutcome::opened;
    return fd;
}

Stream* free_slot() {
    for (int i = 0; i < stream_slots; ++i) {
        if (!slots[i].in_use) {
            slots[i] = Stream{};
            slots[i].buffer = slot_buffers[i];
            return &slots[i];
        }
    }
    return nullptr;
}

}  // namespace

OpenOutcome open_stream(Stream*& stream, const char* name, const char* mode, TextRule rule,
                        const Stream* keep_apart) {
    stream = nullptr;
    Stream* slot = free_slot();
    if (slot == nullptr || (mode[0] != 'r' && mode[0] != 'w')) {
        return OpenOutcome::failed;
    }
    const bool writing = mode[0] == 'w';
    OpenOutcome outcome = OpenOutcome::failed;
    const int fd = writing ? open_for_writing(name, keep_apart, outcome) : open_for_reading(name);
    if (!writing && fd >= 0) {
        outcome = OpenOutcome::opened;
    }
    if (fd < 0) {
        return outcome;
    }
    slot->file = fd;
    slot->in_use = true;
    slot->writing = writing;
    slot->text = mode[1] != 'b';
    slot->rule = rule;
    slot->capacity = stream_buffer_size;
    stream = slot;
    return OpenOutcome::opened;
}

int get_byte_slow(Stream* stream) {
    for (;;) {
        if (stream->pos >= stream->len && !refill(stream)) {
            return -1;
        }
        const int value = stream->buffer[stream->pos++];
        if (!stream->text) {
            return value;
        }
        const bool dos = stream->rule == TextRule::drop_every_cr_end_at_26;
        if (value == '\r') {
            if (dos) {
                continue;
            }
            if (peek_byte(stream) == '\n') {
                ++stream->pos;
                return '\n';
            }
            return value;
        }
        if (value == 26) {
            if (dos) {
                stream->ended = true;
                stream->pos = stream->len;
                return -1;
            }
            // Data unless nothing follows it.
            return peek_byte(stream) < 0 ? -1 : value;
        }
        return value;
    }
}

// Once a write has failed nothing more reaches the file, even if the device
// has room again by then: the file keeps a correct beginning of the output
// and never a gap.
int put_byte_slow(Stream* stream, int value) {
    const bool written = !stream->failed && write_all(stream->file, stream->buffer, stream->len);
    stream->len = 0;
    if (!written) {
        stream->failed = true;
        return -1;
    }
    stream->buffer[stream->len++] = static_cast<unsigned char>(value);
    return value & 0xFF;
}

int close_stream(Stream* stream) {
    int result = 0;
    if (stream->writing && stream->len > 0 &&
        (stream->failed || !write_all(stream->file, stream->buffer, stream->len))) {
        result = -1;
    }
    stream->len = 0;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(stream->file) != 0 && errno != EINTR) {
        result = -1;
    }
    stream->in_use = false;
    stream->file = no_file;
    return result;
}

void close_all_streams() {
    for (Stream& slot : slots) {
        if (slot.in_use) {
            close_stream(&slot);
        }
    }
}

}  // namespace quadrix
