// The reader's end-of-input and skipping rules, and the messages of failed
// writes and reads.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/char_reader.h"
#include "engine/char_writer.h"
#include "engine/code_tables.h"
#include "engine/group_codec.h"
#include "support/console_capture.h"
#include "support/engine_fixture.h"
#include "support/host.h"

namespace quadrix::test {
namespace {

TEST(CharReader, ZeroByteIsDataAndTheEndStaysTheEnd) {
    build_decode_table();
    ScratchDir dir;
    write_file(dir.file("in"), std::string("\0\n", 2));
    RunState state;
    state.mode = 'e';
    ASSERT_EQ(
        open_stream(state.input_stream, dir.file("in").c_str(), "rb", TextRule::drop_cr_before_lf),
        OpenOutcome::opened);
    EXPECT_EQ(next_input_char(state), 0);
    EXPECT_EQ(state.at_end, 0);
    EXPECT_EQ(next_input_char(state), '\n');
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(next_input_char(state), 0);
        EXPECT_EQ(state.at_end, 1);
    }
    EXPECT_EQ(state.exit_status, 0);
    EXPECT_EQ(close_stream(state.input_stream), 0);
}

TEST(CharReader, DecodeSkipsEverythingOutsideTheAlphabetInOneCall) {
    build_decode_table();
    ScratchDir dir;
    std::string noise;
    for (int c = 0; c < 256; ++c) {
        if (decode_table[c] == not_in_alphabet && c != 26) {
            noise += static_cast<char>(c);
        }
    }
    write_file(dir.file("in"), noise + "Q" + noise);
    RunState state;
    state.mode = 'd';
    ASSERT_EQ(
        open_stream(state.input_stream, dir.file("in").c_str(), "r", TextRule::drop_cr_before_lf),
        OpenOutcome::opened);
    EXPECT_EQ(next_input_char(state), 'Q');
    EXPECT_EQ(next_input_char(state), 0);
    EXPECT_EQ(state.at_end, 1);
    EXPECT_EQ(close_stream(state.input_stream), 0);
}

TEST(CharReader, ReadErrorIsReportedOnceAndFailsTheRun) {
    ScratchDir dir;
    const std::string mem = fault_path(dir, make_fault_names(dir).unreadable);
    RunState state;
    state.mode = 'e';
    std::strcpy(state.input_name, "mem");
    ASSERT_EQ(open_stream(state.input_stream, mem.c_str(), "rb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    int values[2];
    std::string printed;
    {
        ConsoleCapture console;
        values[0] = next_input_char(state);
        values[1] = next_input_char(state);
        printed = console.text();
    }
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(state.at_end, 1);
    EXPECT_EQ(state.exit_status, 1);
    EXPECT_EQ(printed, " ERROR, CANNOT READ FROM FILE mem\n");
    EXPECT_EQ(close_stream(state.input_stream), 0);
}

TEST(CharWriter, EachFailedValueIsReportedByTheOutputName) {
    ScratchDir dir;
    const std::string full = fault_path(dir, make_fault_names(dir).full);
    RunState state;
    std::strcpy(state.output_name, "full");
    ASSERT_EQ(open_stream(state.output_stream, full.c_str(), "wb", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    state.output_stream->capacity = 1;
    int results[4];
    std::string printed;
    {
        ConsoleCapture console;
        results[0] = put_output_char(state, 0xFF);
        results[1] = put_output_char(state, 'a');
        results[2] = put_output_char(state, 'b');
        results[3] = put_output_char(state, 'c');
        printed = console.text();
    }
    EXPECT_EQ(results[0], 0) << "0xFF is a byte, not a failure";
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], 1);
    EXPECT_EQ(printed, " ERROR, CANNOT WRITE TO FILE full\n ERROR, CANNOT WRITE TO FILE full\n");
    EXPECT_EQ(close_stream(state.output_stream), 0) << "the failed bytes are gone, none is left";
}

TEST(GroupCodec, FailedCharactersAndLineEndAreNotCounted) {
    // A one-byte buffer that is full: every second write has to write it
    // out to the full device and fails, the others only fill it.
    build_decode_table();
    ScratchDir dir;
    const std::string full = fault_path(dir, make_fault_names(dir).full);
    RunState state;
    std::strcpy(state.output_name, "full");
    ASSERT_EQ(open_stream(state.output_stream, full.c_str(), "w", TextRule::drop_cr_before_lf),
              OpenOutcome::opened);
    state.output_stream->capacity = 1;
    state.output_stream->len = 1;
    state.line_column = 58;
    state.group_bits = 24;
    int result;
    std::string printed;
    {
        ConsoleCapture console;
        result = encode_group(state);
        printed = console.text();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state.line_column, 60) << "two of four characters written, the line end failed";
    std::string three;
    for (int i = 0; i < 3; ++i) {
        three += " ERROR, CANNOT WRITE TO FILE full\n";
    }
    EXPECT_EQ(printed, three);
    EXPECT_EQ(close_stream(state.output_stream), 0);
}

}  // namespace
}  // namespace quadrix::test
