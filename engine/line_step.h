// What the decoders' line steps share: a full line of line_length alphabet
// characters decodes in one step, the line end after it is skipped, and
// after a line the step could not take the kernel goes on by smaller steps
// for a while before it tries again.
#pragma once

#include <cstddef>

namespace quadrix {

// The length of the line end at `in`: 1 for LF, 2 for CR LF, 0 for none.
// Reads 2 bytes. The CR LF length comes through an empty asm statement, which
// keeps it behind a branch: a compiler otherwise makes it from the second
// byte's comparison, and where the next line starts then waits on that
// load, line after line, where a predicted branch waits on nothing.
inline std::size_t line_end_at(const unsigned char* in) {
    if (in[0] == '\n') {
        return 1;
    }
    std::size_t length = 0;
    if (in[0] == '\r' && in[1] == '\n') {
        length = 2;
        __asm__("" : "+r"(length));
    }
    return length;
}

// When the line step is tried again, the one retry policy of every kernel:
// after a failed try at `pos`, not before `gap` more characters have gone
// by smaller steps. The gap starts at about a line, for text with a noisy
// line now and then (a blank or "=" line between clean ones), and doubles
// at each failed try, for text that is noisy throughout, where the tries
// then cost next to nothing; a line taken sets it short again.
class LineTries {
  public:
    static constexpr std::size_t first_gap = 64;
    static constexpr std::size_t longest_gap = 16384;

    bool due(std::size_t pos) const { return pos >= retry_at_; }
    // Characters to go before the next try; 0 when it is due.
    std::size_t to_go(std::size_t pos) const { return due(pos) ? 0 : retry_at_ - pos; }

    void failed(std::size_t pos) {
        retry_at_ = pos + gap_;
        gap_ = gap_ < longest_gap ? 2 * gap_ : longest_gap;
    }
    void took_line() { gap_ = first_gap; }

  private:
    std::size_t retry_at_ = 0;
    std::size_t gap_ = first_gap;
};

}  // namespace quadrix
