// Throughput of each bulk kernel of the list on data held in memory:
// encoding full lines, and decoding four texts: LF lines, CR LF lines,
// lines with a blank after columns 20 and 40 and an empty line after every
// fourth ("=" after every eighth), and lines with a tab or blank after
// every fourth character. A plain copy of each text is the floor. Bytes per
// second count the input. Kernels this CPU does not run are reported as
// skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

// The decoded texts, all of the same bytes.
enum class Text { lf, crlf, blanks_inside, every_fourth };

struct TextKind {
    Text text;
    const char* name;
};

constexpr TextKind texts[] = {{Text::lf, "lf"},
                              {Text::crlf, "crlf"},
                              {Text::blanks_inside, "blanks_inside"},
                              {Text::every_fourth, "every_fourth"}};

std::vector<unsigned char> encoded_text(Text kind) {
    const std::vector<unsigned char> bytes = random_lines();
    std::vector<unsigned char> lines_text(lines * line_text_bytes);
    portable_kernel.encode_lines(bytes.data(), lines, lines_text.data());
    std::vector<unsigned char> text;
    for (std::size_t line = 0; line < lines; ++line) {
        const unsigned char* characters = lines_text.data() + line * line_text_bytes;
        for (std::size_t column = 1; column <= line_length; ++column) {
            text.push_back(characters[column - 1]);
            if (kind == Text::blanks_inside && (column == 20 || column == 40)) {
                text.push_back(' ');
            }
            if (kind == Text::every_fourth && column % 4 == 0) {
                text.push_back(column % 8 == 4 ? ' ' : '\t');
            }
        }
        if (kind == Text::crlf) {
            text.push_back('\r');
        }
        text.push_back('\n');
        if (kind == Text::blanks_inside && line % 4 == 3) {
            if (line % 8 == 7) {
                text.push_back('=');
            }
            text.push_back('\n');
        }
    }
    return text;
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

void decode(benchmark::State& state, const BulkKernel* kernel, Text kind) {
    if (!kernel->runs_here()) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const std::vector<unsigned char> text = encoded_text(kind);
    std::vector<unsigned char> bytes(lines * line_bytes);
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
