// Decoding arbitrary text through the real streams, reader and decoder gives
// what the reference decoder gives: every character outside the alphabet skipped,
// the rest taken four at a time. The 16-bit text rule ends the text at the
// first byte 26.
//
// Input: one byte of settings (bit 0: the 16-bit rule; bit 3: shaped
// text), two bytes that set the input and output stream capacities, one
// that chooses the bulk kernel (bits 0 to 2), then the text. Shaped, the
// rest is not the text but bytes whose encoding (four times over when bit
// 7 is set) gets characters outside the alphabet inside its lines, every
// so many columns (bits 4 to 6 pick how many): the kind of text that keeps
// the kernels' fast steps busy, which arbitrary bytes seldom are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "fuzz_conversion.h"

namespace quadrix::fuzz {
namespace {

// Characters outside the alphabet put into the lines; the fuzz input picks
// which one goes where.
const char* const noises[] = {" ", "\t", "\r", "\n", "=", "\r\n", "\x1a", "\x80", "\xff", "  \t"};

std::string shaped_text(const unsigned char* data, std::size_t size, unsigned settings) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text =
        test::reference_encode((settings & 0x80u) != 0 ? bytes + bytes + bytes + bytes : bytes);
    constexpr std::size_t periods[] = {20, 4, 1, 7, 3, 13, 60, 33};
    const std::size_t period = periods[(settings >> 4) & 7u];
    std::string shaped;
    std::size_t column = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        shaped += text[pos];
        column = text[pos] == '\n' ? 0 : column + 1;
        if (column > 0 && column % period == 0) {
            shaped += noises[data[pos % size] % std::size(noises)];
        }
    }
    return shaped;
}

int check(const unsigned char* data, std::size_t size) {
    if (size < 4) {
        return -1;
    }
    const bool sixteen_bit = (data[0] & 1) != 0;
    const std::string text = (data[0] & 8u) != 0 && size > 4
                                 ? shaped_text(data + 4, size - 4, data[0])
                                 : std::string(reinterpret_cast<const char*>(data + 4), size - 4);
    const Converted got =
        convert('d', sixteen_bit ? TextRule::drop_every_cr_end_at_26 : TextRule::drop_cr_before_lf,
                text, capacity_from(data[1]), capacity_from(data[2]), kernel_from(data[3]));
    if (got.output != test::reference_decode(text, sixteen_bit) ||
        got.count != test::reference_value_count(text, sixteen_bit) || got.exit_status != 0 ||
        !got.closed) {
        std::abort();
    }
    return 0;
}

}  // namespace
}  // namespace quadrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quadrix::fuzz::check(data, size);
}
