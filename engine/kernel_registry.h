// The bulk kernels: each converts many whole groups at once between two
// memory spans and gives exactly what the per-value path gives for the same
// bytes; the bulk path decides where a kernel may run.
//
// bulk_kernels is the one list of them. The program's choice, the tests,
// the fuzz targets and the benchmark all go through it, so a new kernel is
// added here and in a file of its own, and nowhere else.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/format.h"

namespace quadrix {

struct DecodeRun {
    std::size_t consumed = 0;  // input bytes used, ending right after the last group's character
    std::size_t groups = 0;    // whole groups of four characters decoded, three bytes each
};

struct BulkKernel {
    const char* name;
    // Whether this CPU runs the kernel's code.
    bool (*runs_here)();
    // Encodes `lines` full lines: reads line_bytes and writes line_text_bytes for each.
    void (*encode_lines)(const unsigned char* in, std::size_t lines, unsigned char* out);
    // Encodes whole groups with no line ends: reads 3 bytes and writes 4 for each.
    void (*encode_groups)(const unsigned char* in, std::size_t groups, unsigned char* out);
    // Decodes whole groups from in[0, length), skipping every character
    // outside the alphabet, but stopping before a byte 26 when `stop_at_26`.
    // Takes at most `max_groups` groups, and writes only within out[0, room).
    DecodeRun (*decode_run)(const unsigned char* in, std::size_t length, std::size_t max_groups,
                            bool stop_at_26, unsigned char* out, std::size_t room);
};

// The runs_here of a kernel every CPU of the build's family runs (the
// portable one everywhere, NEON on arm64).
bool runs_everywhere();

// A kernel this build leaves out for its CPU family (AVX-512, AVX2 and SSSE3
// off x86, NEON off arm64): still listed under its name, so that the list and
// its names are the same in every build, but never run here.
bool runs_nowhere();
constexpr BulkKernel kernel_not_built(const char* name) {
    return {name, runs_nowhere, nullptr, nullptr, nullptr};
}

// Portable C++: table look-ups of 12 bits to encode and of whole groups to decode.
extern const BulkKernel portable_kernel;
// AVX-512 (F, BW, VL, VBMI, VBMI2), 48 bytes to 64 characters per step;
// runs nowhere where it is not built.
extern const BulkKernel avx512_kernel;
// AVX2, 24 bytes to 32 characters per step; runs nowhere where it is not built.
extern const BulkKernel avx2_kernel;
// SSSE3, 12 bytes to 16 characters per step, for x86 without AVX2; runs
// nowhere where it is not built.
extern const BulkKernel ssse3_kernel;
// NEON, 12 bytes to 16 characters per step; built for arm64 only, where
// every CPU runs it.
extern const BulkKernel neon_kernel;

// Every bulk kernel, the fastest first.
inline constexpr const BulkKernel* bulk_kernels[] = {&avx512_kernel, &avx2_kernel, &ssse3_kernel,
                                                     &neon_kernel, &portable_kernel};

// Converting with no bulk kernel at all leaves every value to the per-value
// path; where a kernel is named, that path is called this.
inline constexpr std::string_view per_value_path_name = "none";

// The first kernel of bulk_kernels that this CPU runs.
const BulkKernel* fastest_kernel();

}  // namespace quadrix
