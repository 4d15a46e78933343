// What the two 128-bit kernels (SSSE3 and NEON) share besides the decode
// loop (engine/decode_loop.h): a full line in blocks of 16 characters.
// Plain constants: each kernel's vector steps are its own.
#pragma once

#include <array>
#include <cstddef>

#include "engine/format.h"

namespace quadrix::kernel_128 {

// ---- A line in 16-character blocks -------------------------------------
//
// A block is 16 characters, four groups, 12 bytes. A full line of 60 is
// four blocks: characters 0, 16 and 32, and the last one ending with the
// line, from character 44 (byte 33), which shares one group (characters 44
// to 47) with the third and writes it twice, the same both times.
inline constexpr std::size_t block = 16;
inline constexpr std::size_t block_groups = block / 4;
inline constexpr std::size_t block_bytes = 3 * block_groups;
inline constexpr std::size_t last_block_text = line_length - block;
inline constexpr std::size_t last_block_bytes = last_block_text / 4 * 3;
static_assert(last_block_text % 4 == 0 && last_block_text <= 3 * block,
              "the last block starts on a group and leaves no gap");
static_assert(last_block_text == 44 && last_block_bytes == 33);
inline constexpr std::array<std::size_t, 4> line_starts = {0, block, 2 * block, last_block_text};

// Encoding reads 16 bytes for a block's 12: the last block of a line is
// loaded from the line's end back, its groups 4 bytes into the load.
inline constexpr std::size_t last_load_bytes = line_bytes - 16;
inline constexpr std::size_t last_load_skip = last_block_bytes - last_load_bytes;
static_assert(last_load_skip == 4 && 2 * block_bytes + 16 <= line_bytes);

}  // namespace quadrix::kernel_128
