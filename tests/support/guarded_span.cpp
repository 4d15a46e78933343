// The guard pages through mmap and mprotect.
#include "support/guarded_span.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quadrix::test {
namespace {

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void fail(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
}

}  // namespace

GuardedSpan::GuardedSpan(std::size_t size, Flush flush, unsigned char fill) : size_(size) {
    const std::size_t page = page_size();
    const std::size_t span_pages = (size + page - 1) / page;
    mapped_ = (span_pages + 2) * page;
    // An anonymous mapping takes no file: its descriptor is -1.
    void* const mapping =
        // cppcheck-suppress invalidFunctionArg
        ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        fail("mmap");
    }
    mapping_ = static_cast<unsigned char*>(mapping);
    if (::mprotect(mapping_, page, PROT_NONE) != 0 ||
        ::mprotect(mapping_ + mapped_ - page, page, PROT_NONE) != 0) {
        const int error = errno;
        ::munmap(mapping_, mapped_);
        errno = error;
        fail("mprotect");
    }
    data_ = flush == Flush::start ? mapping_ + page : mapping_ + mapped_ - page - size;
    std::memset(data_, fill, size);
}

GuardedSpan::~GuardedSpan() {
    ::munmap(mapping_, mapped_);
}

}  // namespace quadrix::test
