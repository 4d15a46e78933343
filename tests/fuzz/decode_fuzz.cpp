// Decoding arbitrary text through the real streams, reader and decoder gives
// what a plain decoder gives: every character outside the alphabet skipped,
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

struct Reference {
    std::string bytes;
    std::uint64_t count = 0;
};

Reference decode_plainly(const std::string& text, bool end_at_26) {
    Reference result;
    unsigned bits = 0;
    int held = 0;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (end_at_26 && byte == 26) {
            break;
        }
        const int value = alphabet_value(byte);
        if (value < 0) {
            continue;
        }
        ++result.count;
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFFFFFu;
        held += 6;
        if (held >= 8) {
            held -= 8;
            result.bytes += static_cast<char>((bits >> held) & 0xFFu);
        }
    }
    return result;
}

int check(const unsigned char* data, std::size_t size) {
    if (size < 3) {
        return -1;
    }
    const bool sixteen_bit = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const Converted got =
        convert('d', sixteen_bit ? TextRule::drop_every_cr_end_at_26 : TextRule::drop_cr_before_lf,
                text, capacity_from(data[1]), capacity_from(data[2]), kernel_from(data[0] >> 1u));
    const Reference expected = decode_plainly(text, sixteen_bit);
    if (got.output != expected.bytes || got.count != expected.count || got.exit_status != 0 ||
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
