// Pieces of the portable kernel that the other kernels and the bulk path
// use for the ends of their spans.
#pragma once

#include "engine/bulk_kernel.h"

namespace quadrix {

// Encodes whole groups: reads 3 bytes and writes 4 characters for each,
// with no line ends.
void encode_groups(const unsigned char* in, std::size_t groups, unsigned char* out);

// The portable kernel's decode_run.
DecodeRun decode_run_scalar(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room);

}  // namespace quadrix
