#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include "engine/code_tables.h"
#include "front/run_driver.h"
#include "support/host.h"

namespace quadrix::test {

std::string convert_in_process(RunState& state, char mode, const std::string& input, TextRule rule,
                               std::size_t capacity) {
    ScratchDir dir;
    write_file(dir.file("in"), input);
    build_decode_table();
    state.mode = mode;
    state.quiet = 1;
    const bool encoding = mode == 'e';
    EXPECT_EQ(open_stream(state.input_stream, dir.file("in").c_str(), encoding ? "rb" : "r", rule),
              OpenOutcome::opened);
    EXPECT_EQ(open_stream(state.output_stream, dir.file("out").c_str(), encoding ? "w" : "wb", rule,
                          state.input_stream),
              OpenOutcome::opened);
    if (state.input_stream == nullptr || state.output_stream == nullptr) {
        return {};
    }
    state.input_stream->capacity = capacity;
    state.output_stream->capacity = capacity;
    convert_input(state);
    EXPECT_EQ(close_stream(state.input_stream), 0);
    EXPECT_EQ(close_stream(state.output_stream), 0);
    state.input_stream = nullptr;
    state.output_stream = nullptr;
    const std::string written = read_file(dir.file("out"));
    return encoding ? lines_of_host_text(written) : written;
}

}  // namespace quadrix::test
