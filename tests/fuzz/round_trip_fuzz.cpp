// Encoding arbitrary bytes and decoding the text again, through the real
// streams and driver with arbitrary stream capacities, gives the bytes back,
// and the text keeps the format: alphabet characters and line feeds only,
// 60 characters on every full line with one line feed after it, and for n
// bytes 4*(n/3) characters plus 2 or 3 for a last group of 1 or 2 bytes.
//
// Input: four bytes that set the capacities of the encoding's input and
// output and of the decoding's input and output, one that chooses the bulk
// kernels (bits 0 to 2 encoding, 3 to 5 decoding), then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_conversion.h"

namespace quadrix::fuzz {
namespace {

bool keeps_the_format(const std::string& text, std::size_t byte_count) {
    const std::size_t tail = byte_count % 3;
    const std::size_t characters = 4 * (byte_count / 3) + (tail == 0 ? 0 : tail + 1);
    if (text.size() != characters + characters / 60) {
        return false;
    }
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\n') {
            if (column != 60) {
                return false;
            }
            column = 0;
        } else if (alphabet_value(static_cast<unsigned char>(c)) < 0 || ++column > 60) {
            return false;
        }
    }
    return true;
}

int check(const unsigned char* data, std::size_t size) {
    if (size < 5) {
        return -1;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 5), size - 5);
    const TextRule rule = TextRule::drop_cr_before_lf;
    const Converted text = convert('e', rule, bytes, capacity_from(data[0]), capacity_from(data[1]),
                                   kernel_from(data[4]));
    if (text.count != bytes.size() || text.exit_status != 0 || !text.closed ||
        !keeps_the_format(text.output, bytes.size())) {
        std::abort();
    }
    const Converted back = convert('d', rule, text.output, capacity_from(data[2]),
                                   capacity_from(data[3]), kernel_from(data[4] >> 3u));
    const std::uint64_t characters = text.output.size() - text.output.size() / 61;
    if (back.output != bytes || back.count != characters || back.exit_status != 0 || !back.closed) {
        std::abort();
    }
    return 0;
}

}  // namespace
}  // namespace quadrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quadrix::fuzz::check(data, size);
}
