// Pieces of the portable kernel that the other kernels use for the ends of
// their spans.
#pragma once

#include "engine/kernel_registry.h"

namespace quadrix {

// The portable kernel's encode_groups and decode_run.
void encode_groups_portable(const unsigned char* in, std::size_t groups, unsigned char* out);
DecodeRun decode_run_portable(const unsigned char* in, std::size_t length, std::size_t max_groups,
                              bool stop_at_26, unsigned char* out, std::size_t room);

}  // namespace quadrix
