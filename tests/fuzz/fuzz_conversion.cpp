#include "fuzz_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/code_tables.h"
#include "engine/run_state.h"

namespace quadrix::fuzz {
namespace {

std::string scratch_folder() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quadrix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

struct Scratch {
    std::string folder = scratch_folder();
    std::string input = folder + "/in";
    std::string output = folder + "/out";
    ~Scratch() {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
        ::rmdir(folder.c_str());
    }
};

Scratch& scratch() {
    static Scratch files;
    return files;
}

void write_whole(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    ::close(fd);
}

std::string read_whole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::abort();
    }
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

Converted convert(char mode, TextRule rule, const std::string& input, std::size_t input_capacity,
                  std::size_t output_capacity, const BulkKernel* kernel) {
    static const bool table_built = (build_decode_table(), true);
    (void)table_built;
    Scratch& files = scratch();
    write_whole(files.input, input);

    RunState state;
    state.quiet = 1;
    const test::ConversionResult run =
        test::convert_files(state, {mode, rule, input_capacity, output_capacity, kernel},
                            files.input.c_str(), files.output.c_str());
    if (!run.opened) {
        std::abort();
    }
    Converted result;
    result.count = run.count;
    result.closed = run.closed;
    result.exit_status = state.exit_status;
    result.output = read_whole(files.output);
    return result;
}

std::size_t capacity_from(unsigned char byte) {
    if (byte == 0) {
        return stream_buffer_size;
    }
    if (byte <= 200) {
        return byte;
    }
    return static_cast<std::size_t>(byte - 200) * 97;
}

const BulkKernel* kernel_from(unsigned bits) {
    static const std::vector<const BulkKernel*> kernels = test::kernels_run_here();
    return kernels[(bits & 7u) % kernels.size()];
}

}  // namespace quadrix::fuzz
