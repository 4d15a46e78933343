// Pieces of the portable kernel that the other kernels use for the ends of
// their spans.
#pragma once

#include <cstddef>

#include "engine/format.h"
#include "engine/kernel_registry.h"

namespace quadrix {

// The portable kernel's encode_groups and decode_run.
void encode_groups_portable(const unsigned char* in, std::size_t groups, unsigned char* out);
DecodeRun decode_run_portable(const unsigned char* in, std::size_t length, std::size_t max_groups,
                              bool stop_at_26, unsigned char* out, std::size_t room);

// Where the last group before `pos` ends, with `held` alphabet characters
// after it before `pos`: right after its fourth character. Where a decoder
// stops taking characters ahead of the groups it wrote (the SIMD decoders'
// held values, the portable gather's), the next step goes on from there.
inline std::size_t end_of_last_group(const unsigned char* in, std::size_t pos, std::size_t held) {
    for (; held > 0; --pos) {
        if (in_alphabet(in[pos - 1])) {
            --held;
        }
    }
    while (!in_alphabet(in[pos - 1])) {
        --pos;
    }
    return pos;
}

}  // namespace quadrix
