// A write that fails once, on a device that has room again later, leaves the
// file with a correct beginning and no gap: the host's file size limit makes
// the failure, in a child process of its own, and is then lifted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/stream.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

constexpr rlim_t limit = 1050;  // not a whole number of buffers
constexpr std::size_t capacity = 100;

int pattern_byte(std::size_t i) {
    return 'a' + static_cast<int>(i % 26);
}

// In the child: returns the exit code, one bit for each thing seen.
int write_past_a_lifted_limit(const std::string& path) {
    rlimit old{};
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::getrlimit(RLIMIT_FSIZE, &old) != 0) {
        return 100;
    }
    const rlimit low{limit, old.rlim_max};
    Stream* stream = nullptr;
    if (::setrlimit(RLIMIT_FSIZE, &low) != 0 ||
        open_stream(stream, path.c_str(), "wb", TextRule::drop_cr_before_lf) !=
            OpenOutcome::opened) {
        return 101;
    }
    stream->capacity = capacity;
    std::size_t i = 0;
    while (i < 10 * limit && put_byte(stream, pattern_byte(i)) >= 0) {
        ++i;
    }
    int seen = i < 10 * limit ? 1 : 0;  // a write failed
    if (::setrlimit(RLIMIT_FSIZE, &old) != 0) {
        return 102;
    }
    bool later_failed = false;
    for (std::size_t more = 0; more < 3 * capacity; ++more) {
        later_failed |= put_byte(stream, pattern_byte(++i)) < 0;
    }
    seen |= later_failed ? 2 : 0;               // and goes on failing
    seen |= close_stream(stream) != 0 ? 4 : 0;  // the close reports what it dropped
    return seen;
}

TEST(StreamAfterAFailedWrite, NothingMoreReachesTheFile) {
    ScratchDir dir;
    const std::string path = dir.file("out");
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(write_past_a_lifted_limit(path));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    std::string expected;
    for (std::size_t i = 0; i < limit; ++i) {
        expected += static_cast<char>(pattern_byte(i));
    }
    EXPECT_EQ(read_file(path), expected);
}

}  // namespace
}  // namespace quadrix::test
