#include "platform/stream.h"

#include "platform/stream_host.h"

namespace quadrix {
namespace {

// The program has at most an input and an output open at once.
constexpr int stream_slots = 2;

alignas(64) unsigned char slot_buffers[stream_slots][stream_buffer_size];
Stream slots[stream_slots];

bool write_buffer(const Stream* stream) {
    return write_file_bytes(stream->file, stream->buffer, stream->len, stream->text);
}

// Fills the buffer anew. False at the end of the data or on a read error.
bool refill(Stream* stream) {
    stream->pos = 0;
    stream->len = 0;
    if (stream->ended) {
        return false;
    }
    flush_console_before_waiting(stream->file);
    const long long got = read_file_bytes(stream->file, stream->buffer, stream->capacity);
    if (got > 0) {
        stream->len = static_cast<std::size_t>(got);
        return true;
    }
    stream->failed = got < 0;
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
    FileHandle file = no_file;
    const OpenOutcome outcome =
        writing ? open_file_for_writing(name, keep_apart, file) : open_file_for_reading(name, file);
    if (outcome != OpenOutcome::opened) {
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

// Once a write has failed nothing more reaches the file, even if the device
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
    if (!close_file(stream->file)) {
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
