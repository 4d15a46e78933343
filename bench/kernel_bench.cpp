// Throughput of each bulk kernel of the list on data held in memory:
// encoding full lines, and decoding the texts of bench_texts.h: LF lines,
// CR LF lines, lines with a blank after columns 20 and 40 and an empty line
// after every fourth ("=" after every eighth), lines with a tab or blank
// after every fourth character, and lines with a blank after a character
// in four, in twenty and in two at random. A plain copy of each text is the
// floor. Bytes per
// second count the input. Kernels this CPU does not run are reported as
// skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_texts.h"
#include "engine/kernel_registry.h"

namespace quadrix {
namespace {

void encode(benchmark::State& state, const BulkKernel* kernel) {
    if (!kernel->runs_here()) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const std::vector<unsigned char> bytes = random_lines();
    std::vector<unsigned char> text(bench_lines * line_text_bytes);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop
    for (auto _ : state) {
        kernel->encode_lines(bytes.data(), bench_lines, text.data());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void decode(benchmark::State& state, const BulkKernel* kernel, Text kind) {
    if (!kernel->runs_here()) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const std::vector<unsigned char> text = encoded_text(kind);
    std::vector<unsigned char> bytes(bench_lines * line_bytes);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop
    for (auto _ : state) {
        const DecodeRun run = kernel->decode_run(text.data(), text.size(), ~std::size_t{0} / 4,
                                                 false, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(run);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The floor: the same text copied, as fast as the library copies.
void copy(benchmark::State& state, Text kind) {
    const std::vector<unsigned char> text = encoded_text(kind);
    std::vector<unsigned char> copied(text.size());
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the library's loop
    for (auto _ : state) {
        std::memcpy(copied.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copied.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void register_kernels() {
    for (const BulkKernel* kernel : bulk_kernels) {
        const std::string name = kernel->name;
        benchmark::RegisterBenchmark(("encode/" + name).c_str(), encode, kernel);
    }
    for (const TextKind& kind : texts) {
        for (const BulkKernel* kernel : bulk_kernels) {
            const std::string name = std::string(kernel->name) + "_" + kind.name;
            benchmark::RegisterBenchmark(("decode/" + name).c_str(), decode, kernel, kind.text);
        }
        benchmark::RegisterBenchmark((std::string("copy/") + kind.name).c_str(), copy, kind.text);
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
