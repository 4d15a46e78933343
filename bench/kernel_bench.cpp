// Throughput of each bulk kernel on data held in memory: encoding full
// lines, and decoding text with LF and with CR LF line ends. Bytes per
// second count the input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/bulk_kernel.h"

namespace quadrix {
namespace {

constexpr std::size_t lines = 16 * 1024;  // 720 KiB of bytes, 976 KiB of text

std::vector<unsigned char> random_lines() {
    std::vector<unsigned char> bytes(lines * line_bytes);
    std::uint32_t state = 2026;
    for (unsigned char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

std::vector<unsigned char> encoded_text(bool crlf) {
    const std::vector<unsigned char> bytes = random_lines();
    std::vector<unsigned char> text(lines * line_text_bytes);
    scalar_kernel.encode_lines(bytes.data(), lines, text.data());
    if (!crlf) {
        return text;
    }
    std::vector<unsigned char> with_cr;
    for (const unsigned char c : text) {
        if (c == '\n') {
            with_cr.push_back('\r');
        }
        with_cr.push_back(c);
    }
    return with_cr;
}

void encode(benchmark::State& state, const BulkKernel* kernel) {
    if (!kernel_runs_here(kernel)) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const std::vector<unsigned char> bytes = random_lines();
    std::vector<unsigned char> text(lines * line_text_bytes);
    for (auto _ : state) {
        kernel->encode_lines(bytes.data(), lines, text.data());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void decode(benchmark::State& state, const BulkKernel* kernel, bool crlf) {
    if (!kernel_runs_here(kernel)) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const std::vector<unsigned char> text = encoded_text(crlf);
    std::vector<unsigned char> bytes(lines * line_bytes);
    for (auto _ : state) {
        const DecodeRun run = kernel->decode_run(text.data(), text.size(), ~std::size_t{0} / 4,
                                                 false, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(run);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK_CAPTURE(encode, scalar, &scalar_kernel);
BENCHMARK_CAPTURE(encode, avx2, avx2_kernel);
BENCHMARK_CAPTURE(decode, scalar_lf, &scalar_kernel, false);
BENCHMARK_CAPTURE(decode, avx2_lf, avx2_kernel, false);
BENCHMARK_CAPTURE(decode, scalar_crlf, &scalar_kernel, true);
BENCHMARK_CAPTURE(decode, avx2_crlf, avx2_kernel, true);

}  // namespace
}  // namespace quadrix

BENCHMARK_MAIN();
