#include "platform/utf8_sequence.h"

namespace quadrix {

Utf8Lead read_utf8_lead(unsigned char lead, Surrogates surrogates) {
    Utf8Lead read{-1, continuation_lowest, continuation_highest, 0};
    if (lead < 0x80) {
        read.continuations = 0;
        read.bits = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 could only begin overlong forms of ASCII.
        read.continuations = 1;
        read.bits = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        read.continuations = 2;
        read.bits = lead & 0x0Fu;
        // E0 80..9F would be overlong; ED A0..BF holds the surrogates.
        if (lead == 0xE0) {
            read.lowest = 0xA0;
        }
        if (lead == 0xED && surrogates == Surrogates::malformed) {
            read.highest = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        read.continuations = 3;
        read.bits = lead & 0x07u;
        // F0 80..8F would be overlong; F4 90..BF is above U+10FFFF.
        if (lead == 0xF0) {
            read.lowest = 0x90;
        }
        if (lead == 0xF4) {
            read.highest = 0x8F;
        }
    }
    return read;
}

std::size_t utf8_sequence_length(const unsigned char* bytes, std::size_t count,
                                 Surrogates surrogates) {
    if (count == 0) {
        return 0;
    }
    const Utf8Lead lead = read_utf8_lead(bytes[0], surrogates);
    if (lead.continuations < 0) {
        return 0;
    }
    const auto length = static_cast<std::size_t>(lead.continuations) + 1;
    if (length > count) {
        return 0;
    }
    unsigned char lowest = lead.lowest;
    unsigned char highest = lead.highest;
    for (std::size_t i = 1; i < length; ++i) {
        if (bytes[i] < lowest || bytes[i] > highest) {
            return 0;
        }
        lowest = continuation_lowest;
        highest = continuation_highest;
    }
    return length;
}

}  // namespace quadrix
