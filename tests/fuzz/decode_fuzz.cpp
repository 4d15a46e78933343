// Decoding arbitrary text through the real streams, reader and decoder gives
// what the reference decoder gives: every character outside the alphabet skipped,
// the rest taken four at a time. The 16-bit text rule ends the text at the
// first byte 26.
//
// Input: one byte of settings (bit 0: the 16-bit rule; bits 1 and 2: the
// bulk kernel), two bytes that set the input and output stream capacities,
// then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_conversion.h"

namespace quadrix::fuzz {
namespace {

int check(const unsigned char* data, std::size_t size) {
    if (size < 3) {
        return -1;
    }
    const bool sixteen_bit = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const Converted got =
        convert('d', sixteen_bit ? TextRule::drop_every_cr_end_at_26 : TextRule::drop_cr_before_lf,
                text, capacity_from(data[1]), capacity_from(data[2]), kernel_from(data[0] >> 1u));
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
