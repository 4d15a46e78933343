// Memory with an inaccessible page on each side, and a span placed flush
// against one of them: a kernel's read or write one byte past that end of
// the span faults at once, in every build and under every emulator, where
// a heap block's slack would let it pass unseen (and where a sanitizer
// does not look, as at a masked vector load).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quadrix::test {

// Which end of the span touches its guard page: the end for what reads or
// writes forward, the start for what walks back.
enum class Flush { end, start };
inline constexpr Flush both_flushes[] = {Flush::end, Flush::start};

class GuardedSpan {
  public:
    // `size` bytes, filled with `fill`.
    GuardedSpan(std::size_t size, Flush flush, unsigned char fill = 0);
    // A copy of `bytes`.
    GuardedSpan(std::string_view bytes, Flush flush) : GuardedSpan(bytes.size(), flush) {
        std::copy(bytes.begin(), bytes.end(), data_);
    }
    ~GuardedSpan();
    GuardedSpan(const GuardedSpan&) = delete;
    GuardedSpan& operator=(const GuardedSpan&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

  private:
    unsigned char* mapping_;  // the first guard page, the span's pages, the last guard page
    std::size_t mapped_;
    unsigned char* data_;  // inside the span's pages, flush against one guard page
    std::size_t size_;
};

// The placement, for messages.
inline const char* flush_name(Flush flush) {
    return flush == Flush::end ? "flush against the end" : "flush against the start";
}

}  // namespace quadrix::test
