#include "fuzz_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/code_tables.h"
#include "front/run_driver.h"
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

void copy_name(char (&field)[name_limit + 1], const std::string& name) {
    if (name.size() > static_cast<std::size_t>(name_limit)) {
        std::abort();
    }
    std::memcpy(field, name.c_str(), name.size() + 1);
}

}  // namespace

Converted convert(char mode, TextRule rule, const std::string& input, std::size_t input_capacity,
                  std::size_t output_capacity, const BulkKernel* kernel) {
    static const bool table_built = (build_decode_table(), true);
    (void)table_built;
    Scratch& files = scratch();
    write_whole(files.input, input);

    RunState state;
    state.mode = mode;
    state.quiet = 1;
    copy_name(state.input_name, files.input);
    copy_name(state.output_name, files.output);
    const bool encoding = mode == 'e';
    if (open_stream(state.input_stream, state.input_name, encoding ? "rb" : "r", rule) !=
            OpenOutcome::opened ||
        open_stream(state.output_stream, state.output_name, encoding ? "w" : "wb", rule,
                    state.input_stream) != OpenOutcome::opened) {
        std::abort();
    }
    state.input_stream->capacity = input_capacity;
    state.output_stream->capacity = output_capacity;

    bulk_kernel = kernel;

    Converted result;
    result.count = convert_input(state);
    const int input_closed = close_stream(state.input_stream);
    const int output_closed = close_stream(state.output_stream);
    result.closed = input_closed == 0 && output_closed == 0;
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
    switch (bits & 3u) {
        case 0:
            return nullptr;
        case 1:
            return &scalar_kernel;
        default:
            return kernel_runs_here(avx2_kernel) ? avx2_kernel : &scalar_kernel;
    }
}

int alphabet_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace quadrix::fuzz
