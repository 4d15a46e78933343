// The prompts, the mode question and the made output names, answered
// through standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/expected_console.h"
#include "support/programs.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Feeds typed answers to the programs in a scratch folder and compares the whole console output
// with text built from these constants, so an extra, absent or misplaced prompt fails. The table
// of cases covers runs that succeed and also checks the converted file. The failure tests that
// follow use empty or overlong names, and an argument that supplies a name or the mode takes its
// prompt out of the expected text.
const std::string input_prompt = "\n\nEnter the input file name: ";
const std::string output_prompt = "\n\nEnter the output file name: ";
// The backspace puts the cursor back on the D, so a typed answer overwrites the default that an
// empty line accepts.
const std::string mode_question = "\n\n(D)ecode from or (E)ncode to MIME base 64: D\b";
const std::string mode_error = "\n\n Input error.  Respond with \"D\" or \"E\".\n";

struct DialogueCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string typed;
    std::string asked;        // the prompts, in order
    std::string output_name;  // the file written
    bool encoded;             // whether the run encoded
};

void PrintTo(const DialogueCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, AsksForWhatIsMissingAndConvertsTheRightWay) {
    const DialogueCase& c = GetParam();
    ScratchDir dir;
    write_file(dir.file("data.txt"), "YWJj");
    for (const TestProgram& program : both_programs_with_each_kernel()) {
        const RunResult result = run_program(program, c.arguments, c.typed, dir.path());
        EXPECT_EQ(result.status, 0) << program_label(program);
        // The counts are of input characters, so the last one is 4 in both directions although the
        // outputs differ in length.
        EXPECT_EQ(result.output, banner() + notice() + c.asked + initializing(c.output_name) +
                                     count_line(0, '\r') + count_line(4, '\n'))
            << program_label(program);
        // Decoding YWJj gives abc. Encoding it turns YWJ into WVdK and the left-over j into ag,
        // with no = padding and no line end.
        EXPECT_EQ(read_file(dir.file(c.output_name)), c.encoded ? "WVdKag" : "abc");
    }
}

// The first character decides, in upper or lower case: "Dx" decodes, and an e followed by 300
// letters encodes. An empty line or the end of input means decode. A leading space is not skipped,
// so "x" and " e" are both refused and the question comes three times. With -tb64 the output name
// is made from the input name, data.txt giving data.b64.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dialogue,
    ::testing::Values(
        DialogueCase{"nothing_given",
                     {},
                     "data.txt\nout\n\n",
                     input_prompt + output_prompt + mode_question,
                     "out",
                     false},
        DialogueCase{
            "input_given", {"data.txt"}, "out\ne\n", output_prompt + mode_question, "out", true},
        DialogueCase{"mode_given", {"-e", "data.txt"}, "out\n", output_prompt, "out", true},
        DialogueCase{"extension", {"-tb64", "data.txt"}, "\n", mode_question, "data.b64", false},
        DialogueCase{"nothing_asked", {"-e", "-tb64", "data.txt"}, "", "", "data.b64", true},
        DialogueCase{"extension_typed_name",
                     {"-tb64"},
                     "data.txt\nE\n",
                     input_prompt + mode_question,
                     "data.b64",
                     true},
        DialogueCase{"crlf_typed",
                     {},
                     "data.txt\r\nout\r\nd\r\n",
                     input_prompt + output_prompt + mode_question,
                     "out",
                     false},
        DialogueCase{"answer_decode_word",
                     {"data.txt", "-tb64"},
                     "decode\n",
                     mode_question,
                     "data.b64",
                     false},
        DialogueCase{"answer_dx", {"-tb64", "data.txt"}, "Dx\n", mode_question, "data.b64", false},
        DialogueCase{"answer_encode_word",
                     {"-tb64", "data.txt"},
                     "encode\n",
                     mode_question,
                     "data.b64",
                     true},
        DialogueCase{
            "answer_end_of_input", {"-tb64", "data.txt"}, "", mode_question, "data.b64", false},
        DialogueCase{"answer_long",
                     {"-tb64", "data.txt"},
                     "e" + std::string(300, 'x') + "\n",
                     mode_question,
                     "data.b64",
                     true},
        DialogueCase{"answer_wrong_twice",
                     {"-tb64", "data.txt"},
                     "x\n e\nE\n",
                     mode_question + mode_error + mode_question + mode_error + mode_question,
                     "data.b64",
                     true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(DialogueFailures, EmptyOrMissingInputNameIsAnOpenError) {
    ScratchDir dir;
    // The first text gives an empty input name, the second ends at once. Both runs still go
    // through all three prompts before the open fails.
    for (const std::string& typed : {std::string("\nout\n\n"), std::string("")}) {
        const RunResult result = run_program(quadrix_program, {}, typed, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, banner() + notice() + input_prompt + output_prompt +
                                     mode_question + " ERROR, CANNOT OPEN \n");
    }
    // The input is opened before the output is created, so the typed name leaves no file behind.
    EXPECT_FALSE(file_exists(dir.file("out")));
}

TEST(DialogueFailures, EmptyNameWithExtensionGivesTheBareExtension) {
    ScratchDir dir;
    const RunResult result = run_program(quadrix_program, {"-e", "-tb64"}, "\n", dir.path());
    EXPECT_EQ(result.status, 1);
    // The mode and the extension are given, so one prompt is left, and the message names the empty
    // input.
    EXPECT_EQ(result.output, banner() + notice() + input_prompt + " ERROR, CANNOT OPEN \n");
}

TEST(DialogueFailures, OverlongNamesEndTheRunBeforeAnyFileIsTouched) {
    ScratchDir dir;
    write_file(dir.file("keep"), "kept");
    const std::string long_name(128, 'n');
    const std::string message = " ERROR, CANNOT USE A FILE NAME OF MORE THAN 127 CHARACTERS\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string typed;
        std::string asked;
    };
    // The first two names are one character over the limit, and each run stops at the prompt that
    // took the name. In the last two the input name fits, but .b64 makes the output name 125 + 4 =
    // 129 characters, which is refused before the mode question.
    const std::vector<Case> cases = {
        {{}, long_name + "\n", input_prompt},
        {{"keep"}, long_name + "\n", output_prompt},
        {{"-tb64"}, std::string(125, 'n') + "\n", input_prompt},
        {{"-tb64", std::string(125, 'k')}, "", ""},
    };
    for (const Case& c : cases) {
        const RunResult result = run_program(quadrix_program, c.arguments, c.typed, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, banner() + notice() + c.asked + message);
    }
    EXPECT_EQ(read_file(dir.file("keep")), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no file was created";
}

TEST(DialogueFailures, NameOf127CharactersIsTaken) {
    ScratchDir dir;
    const std::string name(127, 'n');
    write_file(dir.file(name), "YQ");
    // The line holds 128 characters before its line feed, but the carriage return is not part of
    // the name, which stays at the limit of 127. The empty answer decodes YQ to a.
    const RunResult result = run_program(quadrix_program, {"-q"}, name + "\r\nout\n\n", dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("out")), "a");
}

}  // namespace
}  // namespace quadrix::test
