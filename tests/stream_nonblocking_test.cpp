// The streams on descriptors set non-blocking (O_NONBLOCK): a read or a
// write that answers EAGAIN waits for the descriptor and goes on, rather
// than taking it as the end of the data or as a failed write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/stream.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Each test puts a stream on one end of a FIFO and a plain descriptor, served by a helper thread,
// on the other. The stream is opened while still blocking; only then does this function add the
// flag to those already set on stream->file. The helper sleeps for 200 ms first, so the stream
// normally meets an empty or full pipe and has to wait. Each test joins its helper before it
// compares the bytes.
void set_non_blocking(int descriptor) {
    ASSERT_EQ(::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK), 0);
}

TEST(StreamNonBlocking, ReadWaitsForDataThatComesLater) {
    ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing, so the stream's open does not wait for a writer.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Stream* stream = nullptr;
    ASSERT_EQ(open_stream(stream, fifo.c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    set_non_blocking(stream->file);
    // Closing the writer after the four bytes removes the write end held here, which lets the
    // reading loop below reach the end of the data.
    std::thread later([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::write(writer, "late", 4), 4);
        ::close(writer);
    });
    std::string got;
    for (int value = get_byte(stream); value >= 0; value = get_byte(stream)) {
        got += static_cast<char>(value);
    }
    later.join();
    EXPECT_EQ(got, "late");
    EXPECT_FALSE(read_failed(stream));
    EXPECT_EQ(close_stream(stream), 0);
}

TEST(StreamNonBlocking, WriteWaitsWhileTheReaderIsBehind) {
    ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the stream, because opening a FIFO for writing blocks until a reader exists.
    // O_NONBLOCK lets this open return without a writer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Stream* stream = nullptr;
    ASSERT_EQ(open_stream(stream, fifo.c_str(), "wb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    set_non_blocking(stream->file);
    ::fcntl(stream->file, F_SETPIPE_SZ, 4096);
    const std::string data = random_bytes(stream_buffer_size + 5000, 21);
    std::string got;
    std::thread drain([reader, &got] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (;;) {
            pollfd ready{reader, POLLIN, 0};
            ::poll(&ready, 1, -1);
            char chunk[1024];
            const ssize_t n = ::read(reader, chunk, sizeof chunk);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                break;
            }
            if (n > 0) {
                got.append(chunk, static_cast<std::size_t>(n));
            }
        }
        ::close(reader);
    });
    bool written = true;
    for (const char c : data) {
        // The call stands left of &&, so every byte is still offered after a failure.
        written = put_byte(stream, static_cast<unsigned char>(c)) >= 0 && written;
    }
    EXPECT_TRUE(written);
    // Must come before the join: the drain thread stops at a read of 0, which needs the write end
    // closed.
    EXPECT_EQ(close_stream(stream), 0);
    drain.join();
    EXPECT_EQ(got, data);
}

}  // namespace
}  // namespace quadrix::test
