// A fixed amount of work for one kernel, for counting its instructions
// (bench/instruction_counts.sh): encoding the benchmark's lines, or
// decoding one of its texts, REPEATS times.
//
//   quadrix_kernel_work KERNEL WORK REPEATS
//   quadrix_kernel_work kernels|works
//
// KERNEL is a name of the kernel list, WORK "encode" or a text name of
// bench_texts.h. Prints the input bytes of one repeat. Exits 2 on a wrong
// argument, 3 where this CPU does not run the kernel. The second form
// lists the kernels or the works, one a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_texts.h"
#include "engine/kernel_registry.h"

namespace quadrix {
namespace {

int usage() {
    std::fputs("usage: quadrix_kernel_work KERNEL WORK REPEATS | kernels | works\n", stderr);
    return 2;
}

// Keeps the compiler from dropping the work whose results nothing reads.
volatile unsigned char sink;

int run(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "kernels") {
        for (const BulkKernel* kernel : bulk_kernels) {
            std::puts(kernel->name);
        }
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "works") {
        std::puts("encode");
        for (const TextKind& kind : texts) {
            std::puts(kind.name);
        }
        return 0;
    }
    if (argc != 4) {
        return usage();
    }
    const BulkKernel* kernel = nullptr;
    for (const BulkKernel* listed : bulk_kernels) {
        if (std::string_view(argv[1]) == listed->name) {
            kernel = listed;
        }
    }
    if (kernel == nullptr) {
        return usage();
    }
    if (!kernel->runs_here()) {
        std::fprintf(stderr, "this CPU does not run the %s kernel\n", argv[1]);
        return 3;
    }
    const long repeats = std::strtol(argv[3], nullptr, 10);
    if (repeats < 0) {
        return usage();
    }
    const std::string_view work = argv[2];
    if (work == "encode") {
        const std::vector<unsigned char> bytes = random_lines();
        std::vector<unsigned char> text(bench_lines * line_text_bytes);
        for (long i = 0; i < repeats; ++i) {
            kernel->encode_lines(bytes.data(), bench_lines, text.data());
            sink = text[static_cast<std::size_t>(i) % text.size()];
        }
        std::puts(std::to_string(bytes.size()).c_str());
        return 0;
    }
    for (const TextKind& kind : texts) {
        if (work == kind.name) {
            const std::vector<unsigned char> text = encoded_text(kind.text);
            std::vector<unsigned char> bytes(bench_lines * line_bytes);
            for (long i = 0; i < repeats; ++i) {
                const DecodeRun decoded =
                    kernel->decode_run(text.data(), text.size(), ~std::size_t{0} / 4, false,
                                       bytes.data(), bytes.size());
                sink = static_cast<unsigned char>(decoded.groups);
            }
            std::puts(std::to_string(text.size()).c_str());
            return 0;
        }
    }
    return usage();
}

}  // namespace
}  // namespace quadrix

int main(int argc, char** argv) {
    return quadrix::run(argc, argv);
}
