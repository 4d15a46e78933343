// Kernels that convert many whole groups at once between two memory spans.
// Each kernel gives exactly what the per-value path gives for the same
// bytes; the bulk path decides where a kernel may run.
#pragma once

#include <cstddef>

namespace quadrix {

// Input bytes of a full encoded line, and the bytes written for it: 60
// characters and the line feed.
inline constexpr std::size_t line_bytes = 45;
inline constexpr std::size_t line_text_bytes = 61;

struct DecodeRun {
    std::size_t consumed = 0;  // input bytes used, ending right after the last group's character
    std::size_t groups = 0;    // whole groups of four characters decoded, three bytes each
};

struct BulkKernel {
    const char* name;
    // Encodes `lines` full lines: reads 45 bytes and writes 61 for each.
    void (*encode_lines)(const unsigned char* in, std::size_t lines, unsigned char* out);
    // Encodes whole groups with no line ends: reads 3 bytes and writes 4 for each.
    void (*encode_groups)(const unsigned char* in, std::size_t groups, unsigned char* out);
    // Decodes whole groups from in[0, length), skipping every character
    // outside the alphabet, but stopping before a byte 26 when `stop_at_26`.
    // Takes at most `max_groups` groups, and writes only within out[0, room).
    DecodeRun (*decode_run)(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room);
};

// Portable, and fast in its own right: table look-ups of 12 bits to encode and
// of whole groups to decode.
extern const BulkKernel scalar_kernel;
// AVX2, 24 bytes to 32 characters per step; null where it is not built.
extern const BulkKernel* const avx2_kernel;

// The kernel the bulk path uses; null leaves every value to the per-value
// path. Set once by choose_bulk_kernel; tests set it to compare the paths.
extern const BulkKernel* bulk_kernel;

// Sets bulk_kernel to the fastest kernel this CPU runs.
void choose_bulk_kernel();

// Whether this CPU runs `kernel`.
bool kernel_runs_here(const BulkKernel* kernel);

}  // namespace quadrix
