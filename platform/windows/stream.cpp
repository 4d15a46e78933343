#include "platform/stream.h"

#include <windows.h>

#include "platform/windows/file_write.h"

namespace quadrix {
namespace {

// The program has at most an input and an output open at once.
constexpr int stream_slots = 2;

alignas(64) unsigned char slot_buffers[stream_slots][stream_buffer_size];
Stream slots[stream_slots];

// Others may read and write a file while it is open here, as with the
// runtime's fopen.
constexpr DWORD shared_access = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE handle_of(const Stream* stream) {
    return static_cast<HANDLE>(stream->file);
}

bool write_buffer(Stream* stream) {
    return write_to_handle(stream->file, stream->buffer, stream->len, stream->text);
}

// Fills the buffer anew. False at the end of the data or on a read error.
bool refill(Stream* stream) {
    stream->pos = 0;
    stream->len = 0;
    if (stream->ended) {
        return false;
    }
    DWORD got = 0;
    const bool read = ::ReadFile(handle_of(stream), stream->buffer,
                                 static_cast<DWORD>(stream->capacity), &got, nullptr) != 0;
    if (read && got > 0) {
        stream->len = got;
        return true;
    }
    // A pipe whose writer has gone ends the data like the end of a file.
    if (!read) {
        const DWORD error = ::GetLastError();
        stream->failed = error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE;
    }
    stream->ended = true;
    return false;
}

// The byte after the one just taken, left in place; -1 when there is none.
int peek_byte(Stream* stream) {
    if (stream->pos < stream->len || refill(stream)) {
        return stream->buffer[stream->pos];
    }
    return -1;
}

// A file's identity: the volume it is on and its index there. Every name and
// hard link that leads to the file gives the same pair, whatever its
// spelling: letter case, "." and ".." steps, either slash.
struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};

bool identify(HANDLE file, FileIdentity& identity, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        return false;
    }
    identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes != nullptr) {
        *attributes = info.dwFileAttributes;
    }
    return true;
}

bool is_same_file(HANDLE file, const Stream* other) {
    FileIdentity mine;
    FileIdentity theirs;
    return other != nullptr && identify(file, mine) && identify(handle_of(other), theirs) &&
           mine.volume == theirs.volume && mine.index_high == theirs.index_high &&
           mine.index_low == theirs.index_low;
}

// True when `name` already leads to the file of `other`. The name is opened
// for its attributes only, so nothing is created, changed or locked.
bool names_file_of(const char* name, const Stream* other) {
    if (other == nullptr) {
        return false;
    }
    const HANDLE file = ::CreateFileA(name, 0, shared_access | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = is_same_file(file, other);
    ::CloseHandle(file);
    return same;
}

HANDLE open_for_reading(const char* name) {
    const HANDLE file = ::CreateFileA(name, GENERIC_READ, shared_access, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    // A folder is no input (it can be opened where backup rights allow it).
    FileIdentity identity;
    DWORD attributes = 0;
    if (::GetFileType(file) == FILE_TYPE_DISK && identify(file, identity, &attributes) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The output is tested against the file kept apart before it is opened for
// writing, and again once it is open (the name might have been given to
// another file in between). It is opened without emptying it, so a file that
// turns out to be the one kept apart is left as it was; a file on disk is
// emptied only after both tests.
HANDLE open_for_writing(const char* name, const Stream* keep_apart, OpenOutcome& outcome) {
    if (names_file_of(name, keep_apart)) {
        outcome = OpenOutcome::same_file;
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = ::CreateFileA(name, GENERIC_WRITE, shared_access, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        outcome = OpenOutcome::failed;
        return file;
    }
    if (is_same_file(file, keep_apart)) {
        ::CloseHandle(file);
        outcome = OpenOutcome::same_file;
        return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to write a read-only file; so does the program where
    // the system would let it (an administrator under some hosts).
    FileIdentity identity;
    DWORD attributes = 0;
    const bool on_disk = ::GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (on_disk &&
        (!identify(file, identity, &attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
         (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && !::SetEndOfFile(file)))) {
        ::CloseHandle(file);
        outcome = OpenOutcome::failed;
        return INVALID_HANDLE_VALUE;
    }
    outcome = OpenOutcome::opened;
    return file;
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
    const HANDLE file =
        writing ? open_for_writing(name, keep_apart, outcome) : open_for_reading(name);
    if (file == INVALID_HANDLE_VALUE) {
        return outcome;
    }
    slot->file = file;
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

// Once a write has failed nothing more reaches the file, even if the disk
// has room again by then: the file keeps a correct beginning of the output
// and never a gap.
int put_byte_slow(Stream* stream, int value) {
    const bool written = !stream->failed && write_buffer(stream);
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
    if (stream->writing && stream->len > 0 && (stream->failed || !write_buffer(stream))) {
        result = -1;
    }
    stream->len = 0;
    if (!::CloseHandle(handle_of(stream))) {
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
