// A read error part way through the input: the output holds a true
// beginning of the whole conversion and nothing else. The error is the
// host's own: the input is this process's memory, read through
// /proc/self/mem from an address where the data ends right before a page
// that is not mapped, so the first read gives the data and the next fails.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "engine/code_tables.h"
#include "front/run_driver.h"
#include "support/console_capture.h"
#include "support/conversion.h"
#include "support/engine_fixture.h"
#include "support/reference_codec.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Memory whose last `size` mapped bytes hold `data`, with no page after them.
class DataBeforeAHole {
  public:
    explicit DataBeforeAHole(const std::string& data)
        : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        const std::size_t pages = data.size() / page_ + 2;
        // An anonymous map takes no descriptor: -1 is the one to pass.
        void* area =
            ::mmap(nullptr, (pages + 1) * page_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);  // cppcheck-suppress invalidFunctionArg
        if (area == MAP_FAILED) {
            return;
        }
        base_ = static_cast<unsigned char*>(area);
        length_ = pages * page_;
        ::munmap(base_ + length_, page_);
        start_ = base_ + length_ - data.size();
        std::memcpy(start_, data.data(), data.size());
    }
    ~DataBeforeAHole() {
        if (base_ != nullptr) {
            ::munmap(base_, length_);
        }
    }
    DataBeforeAHole(const DataBeforeAHole&) = delete;
    DataBeforeAHole& operator=(const DataBeforeAHole&) = delete;

    off_t offset() const { return static_cast<off_t>(reinterpret_cast<std::uintptr_t>(start_)); }

  private:
    std::size_t page_;
    unsigned char* base_ = nullptr;
    unsigned char* start_ = nullptr;
    std::size_t length_ = 0;
};

// The beginning of `text` that holds `characters` characters other than
// line feeds, with the line feed after them when there is one.
std::string beginning(const std::string& text, std::size_t characters) {
    std::size_t end = 0;
    for (std::size_t seen = 0; seen < characters; ++end) {
        seen += text[end] != '\n' ? 1u : 0u;
    }
    if (end < text.size() && text[end] == '\n') {
        ++end;
    }
    return text.substr(0, end);
}

struct CutCase {
    char mode;
    std::size_t values;  // bytes (encode) or characters (decode) before the error
};

// With the per-value path and each kernel this CPU runs.
class ReadError : public ::testing::TestWithParam<const BulkKernel*> {};

INSTANTIATE_TEST_SUITE_P(Kernels, ReadError, ::testing::ValuesIn(kernels_run_here()),
                         kernel_test_name);

TEST_P(ReadError, OutputIsABeginningOfTheWholeConversion) {
    build_decode_table();
    // Group ends and part groups of one, two and three values, and a cut
    // at a line end.
    const CutCase cases[] = {{'e', 999},  {'e', 1000}, {'e', 1001}, {'e', 45},  {'e', 46},
                             {'d', 1000}, {'d', 1001}, {'d', 1002}, {'d', 1003}};
    for (const CutCase& c : cases) {
        const bool encoding = c.mode == 'e';
        const std::string bytes = random_bytes(encoding ? c.values + 600 : c.values, 11);
        const std::string whole = reference_encode(bytes);
        // Decoding reads text with no line ends, so `values` characters are read.
        std::string text;
        for (const char ch : whole) {
            if (ch != '\n') {
                text += ch;
            }
        }
        const std::string input = encoding ? bytes.substr(0, c.values) : text.substr(0, c.values);
        DataBeforeAHole memory(input);
        ScratchDir dir;
        RunState state;
        state.quiet = 1;
        std::strcpy(state.input_name, "mem");
        ConversionSetup setup;
        setup.mode = c.mode;
        setup.kernel = GetParam();
        ASSERT_TRUE(open_conversion(state, setup, "/proc/self/mem", dir.file("out").c_str()));
        ASSERT_EQ(::lseek(state.input_stream->file, memory.offset(), SEEK_SET), memory.offset());
        ConsoleCapture console;
        const std::uint64_t count = convert_input(state, setup.kernel);
        close_files(state);
        const std::string label = std::string(1, c.mode) + " " + std::to_string(c.values);
        EXPECT_EQ(count, c.values) << label;
        EXPECT_EQ(state.exit_status, 1) << label;
        EXPECT_EQ(console.text(), " ERROR, CANNOT READ FROM FILE mem\n") << label;
        // Encoding: only the characters whose six bits were all read.
        // Decoding: only whole bytes, as at any end.
        const std::string expected =
            encoding ? beginning(whole, c.values * 8 / 6) : bytes.substr(0, c.values * 6 / 8);
        EXPECT_EQ(read_file(dir.file("out")), expected) << label;
    }
}

}  // namespace
}  // namespace quadrix::test
