// Converts many whole groups at once, straight between the two stream
// buffers, wherever the pass-by-pass loop would do exactly the same.
#pragma once

#include <cstdint>

#include "engine/kernel_registry.h"
#include "engine/run_state.h"

namespace quadrix {

// Converts at most `group_limit` whole groups with `kernel`, leaving
// what the next pass reads as that many passes of the loop would:
// line_column and the stream positions. The group fields are left alone:
// the next pass fills every slot that its codec call reads. Everything at the edges stays with the
// per-value path: the ends of the buffers, a part group, a byte 26 that
// ends the text, the end of the input and every write call. Returns the
// values converted, 0 when nothing could be done here or `kernel` is null.
std::uint64_t convert_in_bulk(RunState& state, std::uint64_t group_limit, const BulkKernel* kernel);

}  // namespace quadrix
