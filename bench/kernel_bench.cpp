// Throughput of each bulk kernel of the list on data held in memory:
// encoding full lines, and decoding text with LF and with CR LF line ends.
// Bytes per second count the input. Kernels this CPU does not run are
// reported as skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel_registry.h"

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
    portable_kernel.encode_lines(bytes.data(), lines, text.data());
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
    if (!kernel->runs_here()) {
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
    if (!kernel->runs_here()) {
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

void register_kernels() {
    for (const BulkKernel* kernel : bulk_kernels) {
        const std::string name = kernel->name;
        benchmark::RegisterBenchmark(("encode/" + name).c_str(), encode, kernel);
    }
    for (const bool crlf : {false, true}) {
        for (const BulkKernel* kernel : bulk_kernels) {
            const std::string name = std::string(kernel->name) + (crlf ? "_crlf" : "_lf");
            benchmark::RegisterBenchmark(("decode/" + name).c_str(), decode, kernel, crlf);
        }
    }
}

}  // namespace
}  // namespace quadrix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    quadrix::register_kernels();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
