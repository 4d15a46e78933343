// Buffered file streams opened by name, with the four modes the program
// uses: "r", "rb", "w" and "wb". They stand on the host's files (POSIX
// descriptors, or Windows handles) and fixed, statically allocated buffers;
// nothing is allocated at run time.
//
// The buffer always holds "\n" line ends. Text-mode writing turns each into
// the host's line end as the buffer is written out: unchanged on POSIX, CR LF
// on Windows. Text-mode reading follows the stream's TextRule on either.
#pragma once

#include <cstddef>

#include "platform/text_rule.h"

namespace quadrix {

// Bytes moved per read or write call.
inline constexpr std::size_t stream_buffer_size = 256 * 1024;

// An open file of the host: a descriptor on POSIX, a HANDLE on Windows.
#if defined(_WIN32)
using FileHandle = void*;
inline constexpr FileHandle no_file = nullptr;
#else
using FileHandle = int;
inline constexpr FileHandle no_file = -1;
#endif

struct Stream {
    FileHandle file = no_file;
    bool in_use = false;
    bool writing = false;
    bool text = false;
    bool failed = false;  // a read or write call reported an error
    bool ended = false;   // the end of the data was seen; reads give -1 from now on
    TextRule rule = TextRule::drop_cr_before_lf;
    unsigned char* buffer = nullptr;
    // Bytes a read or write call may use; at most stream_buffer_size. Tests
    // lower it to put buffer boundaries where they want them.
    std::size_t capacity = 0;
    std::size_t pos = 0;  // reading: index of the next byte to deliver
    std::size_t len = 0;  // reading: bytes held; writing: bytes waiting to be written
};

enum class OpenOutcome {
    opened,
    failed,        // the file cannot be opened or created
    same_file,     // writing: the name leads to the file of the stream to keep apart
    console_file,  // the file is standard output's (the console redirected into it)
};

// Opens `name` with an fopen-style mode. Opening for writing creates the file
// or empties it, except when the file is the one `keep_apart` reads or writes
// (the same file by its identity: device and inode on POSIX, volume and file
// index on Windows, whatever name or link leads to it): then nothing is
// changed and the outcome is same_file, also where the file could not be
// opened for writing. A file that standard output is redirected into is
// neither read nor written (console_file), so console text never mixes with
// a run's data. Only files that keep their data count as the same: regular
// files and block devices, not terminals, the null device or pipes. A
// directory cannot be opened for reading, nor can standard output's or
// standard error's own pipe, FIFO or socket, which the run itself writes.
OpenOutcome open_stream(Stream*& stream, const char* name, const char* mode, TextRule rule,
                        const Stream* keep_apart = nullptr);

// Whether `name` leads to the file that standard output, or standard error,
// is redirected into (a regular file or a block device, by the same identity
// as above).
bool standard_output_is_named(const char* name);
bool standard_error_is_named(const char* name);

// Whether `name` leads to standard output's, or standard error's, own
// pipe, FIFO or socket (the same one by its identity, as /dev/stdout
// does). The output opened by such a name writes standard output itself.
// Never on Windows, where no name leads to a standard handle's pipe.
bool standard_output_pipe_is_named(const char* name);
bool standard_error_pipe_is_named(const char* name);

// Writes what is buffered, closes the file and frees the stream.
// Returns 0, or -1 when the buffered data cannot be written (also when an
// earlier write failed: the data is then dropped) or the close fails.
int close_stream(Stream* stream);

// Closes every stream still open, ignoring failures; used when the process ends.
void close_all_streams();

// The bulk path's view of the buffers: bytes are taken and put straight in
// place, many at a time, between the per-byte calls below.

// Buffered bytes not yet delivered, as they lie in the file: no text rule
// has been applied to them.
struct ReadSpan {
    const unsigned char* bytes;
    std::size_t size;
};

inline ReadSpan readable_span(const Stream* stream) {
    return {stream->buffer + stream->pos, stream->len - stream->pos};
}

// Marks the first `count` bytes of the readable span as delivered.
inline void consume_bytes(Stream* stream, std::size_t count) {
    stream->pos += count;
}

// Room left in the write buffer; bytes put there count once committed. In
// text mode they are written out with the same line ends as put_byte's.
struct WriteSpan {
    unsigned char* bytes;
    std::size_t room;
};

inline WriteSpan writable_span(Stream* stream) {
    return {stream->buffer + stream->len, stream->capacity - stream->len};
}

inline void commit_bytes(Stream* stream, std::size_t count) {
    stream->len += count;
}

// Reading: whether the data ended with a read error rather than its end.
inline bool read_failed(const Stream* stream) {
    return stream->failed;
}

inline bool is_text_stream(const Stream* stream) {
    return stream->text;
}

// Reading: whether the text ends at its first byte 26.
inline bool text_ends_at_26(const Stream* stream) {
    return stream->text && stream->rule == TextRule::drop_every_cr_end_at_26;
}

int get_byte_slow(Stream* stream);
int put_byte_slow(Stream* stream, int value);

// The next byte, 0 to 255, or -1 at the end of the data or on a read error
// (`failed` tells which).
inline int get_byte(Stream* stream) {
    if (stream->pos < stream->len) {
        const int value = stream->buffer[stream->pos];
        if (!stream->text || (value != '\r' && value != 26)) {
            ++stream->pos;
            return value;
        }
    }
    return get_byte_slow(stream);
}

// Writes the low 8 bits of `value`. Returns them as 0 to 255, or -1 when the
// buffer had to be written out and that failed, now or at an earlier write;
// the byte is then lost.
inline int put_byte(Stream* stream, int value) {
    if (stream->len < stream->capacity) {
        stream->buffer[stream->len++] = static_cast<unsigned char>(value);
        return value & 0xFF;
    }
    return put_byte_slow(stream, value);
}

}  // namespace quadrix
