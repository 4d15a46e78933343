// Runs one whole conversion in-process with the tests' conversion helper,
// on files in a scratch folder (on a memory file system where the host has
// one), and reads the output back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/kernel_registry.h"
#include "platform/stream.h"
#include "support/conversion.h"
#include "support/reference_codec.h"

namespace quadrix::fuzz {

struct Converted {
    std::string output;  // the output file's bytes
    std::uint64_t count = 0;
    int exit_status = 0;
    bool closed = false;  // both closes succeeded
};

// Writes `input` to a file, converts it with `mode` ('e' or 'd'), the given
// stream capacities and bulk kernel (null: the per-value path alone), closes
// both streams and reads the output back.
Converted convert(char mode, TextRule rule, const std::string& input, std::size_t input_capacity,
                  std::size_t output_capacity, const BulkKernel* kernel);

// A bulk kernel from three bits of fuzz input (five choices where this CPU
// runs the AVX-512 kernel): the per-value path (null) or one of the
// kernels of bulk_kernels that this CPU runs.
const BulkKernel* kernel_from(unsigned bits);

// A stream capacity from one byte of fuzz input: mostly small, so that
// buffer boundaries fall everywhere in a short input, now and then the full
// buffer.
std::size_t capacity_from(unsigned char byte);

using test::alphabet_value;

}  // namespace quadrix::fuzz
