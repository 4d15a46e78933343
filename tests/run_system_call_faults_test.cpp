// Every system call of a run failing in turn. A library preloaded into the
// program (support/fault_injector.cpp) counts the calls of a run; the run is
// then made again for each call, failing that call with each error it can
// give, or moving half the bytes asked for. A run then either succeeds as
// the run without a fault did, byte for byte, or ends with status 1 and one
// of the program's file messages, its output a beginning of the whole
// output; an interrupted call, one that would wait, and a short count are
// taken up again, and such a run succeeds whole. A failed read of standard
// input is its end: the run is the one whose answers end there. No run
// hangs, and the input is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "launcher.h"
#include "support/argument_vector.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/scratch.h"

extern char** environ;

namespace quadrix::test {
namespace {

const std::string injector = QUADRIX_FAULT_INJECTOR;

// A guard against a run that never ends, far above any run's own time: the
// child is ended by SIGALRM and the run counts as hung.
constexpr unsigned patience_seconds = 10;
// A run that hangs costs that much: after this many the test stops.
constexpr unsigned hangs_at_most = 3;

// What each call the programs make can fail with (their manual pages), the
// errors a host hands back that the program is to take up again first.
struct CallEffects {
    const char* call;
    std::vector<const char*> effects;
};

const std::vector<CallEffects> call_effects = {
    {"open", {"EINTR", "EIO", "EACCES", "ENOSPC", "EMFILE"}},
    {"read", {"EINTR", "EAGAIN", "short", "EIO", "EBADF"}},
    {"write", {"EINTR", "EAGAIN", "short", "EIO", "ENOSPC", "EFBIG"}},
    {"close", {"EINTR", "EIO", "ENOSPC"}},
    {"fstat", {"EIO", "EOVERFLOW"}},
    {"stat", {"EIO", "EACCES", "ENOENT"}},
    {"lseek", {"ESPIPE", "EINVAL"}},
    {"ioctl", {"ENOTTY", "EINVAL"}},
    {"isatty", {"EBADF", "ENOTTY"}},
    // EBADF of fcntl is how the program learns that a standard descriptor
    // is closed (run_process_boundary_test closes them for real).
    {"fcntl", {"EMFILE", "EINVAL"}},
    {"dup", {"EBADF", "EMFILE"}},
    {"poll", {"EINTR", "ENOMEM"}},
    {"ftruncate", {"EINTR", "EIO", "EPERM"}},
};

bool to_take_up_again(const std::string& effect) {
    return effect == "EINTR" || effect == "EAGAIN" || effect == "short";
}

// Standard input: the null device, the answers in a file or a pipe, the
// data in a pipe, the input file itself with the answers at its start, or
// the input file opened for writing only (which the console cannot read).
enum class Input { null, answers_file, answers_pipe, data_pipe, input_file, input_written };
enum class Output { file, data_pipe, into_input };

struct Scenario {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    Input standard_input;
    Output standard_output;
    std::string typed;  // standard input's bytes: the answers
    bool encodes;
    bool refused;  // whether the run without a fault refuses its output
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// What a run did. The input is the file "in", or standard input's data.
struct Outcome {
    int status = -1;
    int signal = 0;
    std::string standard_output;  // the console, unless standard output takes the data
    std::string standard_error;
    // Every file the run left in its folder but the input, by name, and
    // the data of standard output's pipe under data_pipe_name.
    std::map<std::string, std::string> files;
    std::string input_after;
    std::string report;  // the injector's lines
};

const std::string data_pipe_name = "(standard output)";

bool operator==(const Outcome& a, const Outcome& b) {
    return a.status == b.status && a.signal == b.signal && a.standard_output == b.standard_output &&
           a.standard_error == b.standard_error && a.files == b.files;
}

// The regular files of `folder` but the input "in", by name, with their bytes.
std::map<std::string, std::string> files_made(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "in" && entry.symlink_status().type() == std::filesystem::file_type::regular) {
            files[name] = read_file(entry.path().string());
        }
    }
    return files;
}

// A pipe holding all of `bytes`, its write end closed; -1 when none can be made.
int pipe_holding(const std::string& bytes) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    const bool written =
        ::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

std::string drain(int descriptor) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got <= 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// The environment of the child: this one's, with the injector's settings.
std::vector<std::string> child_environment(const std::string& fault, const std::string& report) {
    std::vector<std::string> words;
    std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string word = *at;
        if (word.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizer = word + ":verify_asan_link_order=0";
        } else if (word.rfind("QUADRIX_FAULT", 0) != 0 && word.rfind("LD_PRELOAD=", 0) != 0) {
            words.push_back(word);
        }
    }
    words.push_back(sanitizer);
    words.push_back("LD_PRELOAD=" + injector);
    words.push_back("QUADRIX_FAULT_REPORT=" + report);
    if (!fault.empty()) {
        words.push_back("QUADRIX_FAULT=" + fault);
    }
    return words;
}

class SystemCallFaults : public ::testing::TestWithParam<Scenario> {
  protected:
    void SetUp() override {
        const Scenario& s = GetParam();
        data = s.encodes ? random_bytes(300000, 34) : reference_encode(random_bytes(200000, 35));
        // The names of standard input and output as the run's files
        // ("/dev/stdin" would be taken for an option).
        if (s.standard_input == Input::data_pipe) {
            std::filesystem::create_symlink("/dev/stdin", dir.file("in"));
        }
        input_bytes = s.standard_input == Input::input_file ? s.typed + data : data;
        if (s.standard_output == Output::data_pipe) {
            std::filesystem::create_symlink("/dev/stdout", dir.file("out"));
        }
    }

    // One run with `typed` on standard input and `fault` as QUADRIX_FAULT
    // ("" for none), from a fresh state: no file but the input.
    Outcome run(const std::string& fault) { return run(fault, GetParam().typed); }
    Outcome run(const std::string& fault, const std::string& typed) {
        const Scenario& s = GetParam();
        for (const auto& [name, bytes] : files_made(dir.path())) {
            std::filesystem::remove(dir.file(name));
        }
        if (s.standard_input != Input::data_pipe) {
            write_file(dir.file("in"), input_bytes);
        }
        ::unlink(io.file("report").c_str());
        write_file(io.file("typed"), typed);
        std::vector<std::string> words = launch_words(s.program, s.arguments);
        std::vector<char*> argv = argument_vector(words);
        std::vector<std::string> environment = child_environment(fault, io.file("report"));
        std::vector<char*> envp = argument_vector(environment);

        int input = -1;
        if (s.standard_input == Input::answers_pipe) {
            input = pipe_holding(typed);
        } else if (s.standard_input == Input::data_pipe) {
            input = pipe_holding(data);
        } else if (s.standard_input == Input::answers_file) {
            input = ::open(io.file("typed").c_str(), O_RDONLY | O_CLOEXEC);
        } else if (s.standard_input == Input::input_file) {
            input = ::open(dir.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        } else if (s.standard_input == Input::input_written) {
            input = ::open(dir.file("in").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        } else {
            input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        int ends[2] = {-1, -1};
        int output = -1;
        if (s.standard_output == Output::data_pipe) {
            if (::pipe2(ends, O_CLOEXEC) == 0) {
                ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
                output = ends[1];
            }
        } else if (s.standard_output == Output::into_input) {
            output = ::open(dir.file("in").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        } else {
            output =
                ::open(io.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        }
        const int error =
            ::open(io.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Outcome outcome;
        if (input < 0 || output < 0 || error < 0) {
            ADD_FAILURE() << "cannot set up the standard streams";
            return outcome;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0 ||
                ::chdir(dir.path().c_str()) != 0) {
                ::_exit(127);
            }
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGALRM, SIG_DFL);
            ::alarm(patience_seconds);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(input);
        ::close(output);
        ::close(error);
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child) {
            if (WIFEXITED(status)) {
                outcome.status = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                outcome.signal = WTERMSIG(status);
            }
        }
        outcome.files = files_made(dir.path());
        if (s.standard_output == Output::data_pipe) {
            outcome.files[data_pipe_name] = drain(ends[0]);
            ::close(ends[0]);
        } else if (s.standard_output == Output::file) {
            outcome.standard_output = read_file(io.file("stdout"));
        }
        outcome.standard_error = read_file(io.file("stderr"));
        outcome.input_after =
            s.standard_input == Input::data_pipe ? input_bytes : read_file(dir.file("in"));
        outcome.report = file_exists(io.file("report")) ? read_file(io.file("report")) : "";
        return outcome;
    }

    ScratchDir dir;    // the run's folder: "in" and "out"
    ScratchDir io;     // the standard streams and the injector's report
    std::string data;  // what the run converts
    // The input's bytes: the data, after the answers where the input is
    // standard input's own file.
    std::string input_bytes;
};

// The calls of each kind that the injector counted, from its report.
std::map<std::string, unsigned long> counted_calls(const std::string& report) {
    std::map<std::string, unsigned long> counts;
    std::istringstream lines(report);
    std::string call;
    std::string count;
    while (lines >> call >> count) {
        if (call == "injected") {
            continue;
        }
        counts[call] = std::stoul(count);
    }
    return counts;
}

// The descriptor the fault was made on (-1 for a call by name), or -2
// when the run made no such call.
int injected_descriptor(const std::string& report) {
    const std::size_t at = report.find("injected ");
    if (at == std::string::npos) {
        return -2;
    }
    std::istringstream line(report.substr(at));
    std::string word;
    std::string call;
    int descriptor = -2;
    line >> word >> call >> descriptor;
    return descriptor;
}

// The calls N of a kind to fail: every one of a run; of a run with many,
// the first ones, the last ones and some spread between.
std::vector<unsigned long> calls_to_fail(unsigned long count) {
    constexpr unsigned long every_one_up_to = 48;
    std::vector<unsigned long> chosen;
    for (unsigned long n = 1; n <= count; ++n) {
        const bool near_an_end = n <= every_one_up_to / 2 || n + every_one_up_to / 2 > count;
        if (count <= every_one_up_to || near_an_end || n % (count / 16 + 1) == 0) {
            chosen.push_back(n);
        }
    }
    return chosen;
}

bool begins(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Whether the console holds one of the program's messages about a file of
// this run (the empty name: a prompt's answer never came).
bool has_file_message(const Outcome& outcome) {
    static const char* const messages[] = {" ERROR, CANNOT OPEN ",
                                           " ERROR, CANNOT READ FROM FILE ",
                                           " ERROR, CANNOT WRITE TO FILE ",
                                           " ERROR, CANNOT close ",
                                           " ERROR, CANNOT OVERWRITE INPUT FILE ",
                                           " ERROR, CANNOT WRITE THE CONSOLE INTO FILE "};
    const std::string console = outcome.standard_output + outcome.standard_error;
    for (const char* message : messages) {
        for (const char* name : {"in", "out", ""}) {
            if (console.find(message + std::string(name) + "\n") != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

std::string describe(const Outcome& outcome) {
    std::string text = "status " + std::to_string(outcome.status) + ", files";
    for (const auto& [name, bytes] : outcome.files) {
        text += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text + ", console:\n" + outcome.standard_output + outcome.standard_error;
}

// What a run must be like, from runs without a fault.
struct Expected {
    Outcome whole;  // the run itself
    // The runs whose answers end after each of their bytes, shortest first:
    // a read of standard input that fails is its end.
    std::vector<Outcome> cut;
    std::string data;  // the input
};

// What is wrong with `got`, a run with `call` failing with `effect` on
// `descriptor` (-1: a call by name; -2: the run made no such call); empty
// when nothing is.
std::string judge(const Expected& expected, const Outcome& got, const std::string& call,
                  const std::string& effect, int descriptor) {
    const Outcome& whole = expected.whole;
    if (got.signal == SIGALRM) {
        return "hung";
    }
    if (got.signal != 0) {
        return "ended by signal " + std::to_string(got.signal);
    }
    // A read of standard input that fails is its end: the run may be one
    // whose answers end there, whatever its names lead to.
    if (call == "read" && descriptor == 0 && !to_take_up_again(effect)) {
        for (const Outcome& cut : expected.cut) {
            if (got == cut && got.input_after == cut.input_after) {
                return "";
            }
        }
    }
    if (got.input_after != expected.data) {
        return "the input changed: " + describe(got);
    }
    if (descriptor == -2 || to_take_up_again(effect)) {
        return got == whole ? "" : "not the whole run: " + describe(got);
    }
    // A lasting error. Success must be the whole run. Where the failing
    // call was about standard output or error, the console may have lost
    // text, or turned to standard error or nowhere, as for a file of the run.
    const bool console_call = descriptor == 1 || descriptor == 2;
    if (got.status == 0) {
        if (whole.status != 0) {
            return "success where the run refuses: " + describe(got);
        }
        if (got.files != whole.files) {
            return "success with other output: " + describe(got);
        }
        const bool same_console = got.standard_output == whole.standard_output &&
                                  got.standard_error == whole.standard_error;
        return same_console || console_call ? "" : "another console: " + describe(got);
    }
    if (got.status != 1) {
        return describe(got);
    }
    if (!has_file_message(got) && !console_call) {
        return "status 1 without a file message: " + describe(got);
    }
    for (const auto& [name, bytes] : got.files) {
        const auto made = whole.files.find(name);
        // A refusal of standard output's pipe as the output leaves in it
        // what the console wrote there before.
        const bool console_text =
            name == data_pipe_name && begins(whole.standard_output + whole.standard_error, bytes);
        if (console_text) {
            continue;
        }
        if (made == whole.files.end() || !begins(made->second, bytes)) {
            return name + " is no beginning of the whole run's: " + describe(got);
        }
    }
    return "";
}

TEST_P(SystemCallFaults, EachCallFailingEndsWithItsMessageOrSucceedsWhole) {
    const Scenario& s = GetParam();
    Expected expected{run(""), {}, input_bytes};
    const Outcome& whole = expected.whole;
    ASSERT_EQ(whole.signal, 0);
    ASSERT_EQ(whole.status, s.refused ? 1 : 0) << describe(whole);
    if (!s.refused) {
        const std::string converted = s.encodes ? reference_encode(data) : reference_decode(data);
        const std::string written = s.standard_output == Output::data_pipe ? data_pipe_name : "out";
        ASSERT_EQ(whole.files, (std::map<std::string, std::string>{{written, converted}}));
    }
    const bool answers_apart =
        s.standard_input == Input::answers_file || s.standard_input == Input::answers_pipe;
    for (std::size_t length = 0; answers_apart && length < s.typed.size(); ++length) {
        expected.cut.push_back(run("", s.typed.substr(0, length)));
    }
    const std::map<std::string, unsigned long> counts = counted_calls(whole.report);
    ASSERT_FALSE(counts.empty()) << "the injector counted nothing: " << injector;
    unsigned runs = 0;
    unsigned failures = 0;
    unsigned hangs = 0;
    for (const CallEffects& call : call_effects) {
        const auto counted = counts.find(call.call);
        if (counted == counts.end()) {
            continue;
        }
        for (const unsigned long n : calls_to_fail(counted->second)) {
            for (const std::string effect : call.effects) {
                if (hangs >= hangs_at_most) {
                    break;
                }
                const std::string fault =
                    std::string(call.call) + " " + std::to_string(n) + " " + effect;
                const Outcome got = run(fault);
                ++runs;
                const int descriptor = injected_descriptor(got.report);
                const std::string wrong = judge(expected, got, call.call, effect, descriptor);
                hangs += got.signal == SIGALRM ? 1 : 0;
                if (!wrong.empty() && ++failures <= 20) {
                    ADD_FAILURE() << s.name << ", " << fault << " (descriptor " << descriptor
                                  << "): " << wrong;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << runs << " runs";
    RecordProperty("injected_runs", static_cast<int>(runs));
}

INSTANTIATE_TEST_SUITE_P(Runs, SystemCallFaults,
                         ::testing::Values(Scenario{"encode_files",
                                                    quadrix_program,
                                                    {"-e", "in", "out"},
                                                    Input::null,
                                                    Output::file,
                                                    "",
                                                    true,
                                                    false},
                                           Scenario{"decode_files",
                                                    quadrix_program,
                                                    {"-d", "in", "out"},
                                                    Input::null,
                                                    Output::file,
                                                    "",
                                                    false,
                                                    false},
                                           Scenario{"decode_files_16",
                                                    quadrix16_program,
                                                    {"-d", "-q", "in", "out"},
                                                    Input::null,
                                                    Output::file,
                                                    "",
                                                    false,
                                                    false},
                                           Scenario{"encode_pipes",
                                                    quadrix_program,
                                                    {"-e", "in", "out"},
                                                    Input::data_pipe,
                                                    Output::data_pipe,
                                                    "",
                                                    true,
                                                    false},
                                           Scenario{"decode_pipes",
                                                    quadrix_program,
                                                    {"-d", "-q", "in", "out"},
                                                    Input::data_pipe,
                                                    Output::data_pipe,
                                                    "",
                                                    false,
                                                    false},
                                           Scenario{"prompts_from_a_file",
                                                    quadrix_program,
                                                    {},
                                                    Input::answers_file,
                                                    Output::file,
                                                    "in\nout\ne\n",
                                                    true,
                                                    false},
                                           Scenario{"prompts_for_a_pipe",
                                                    quadrix_program,
                                                    {"in"},
                                                    Input::answers_file,
                                                    Output::data_pipe,
                                                    "out\ne\n",
                                                    true,
                                                    false},
                                           Scenario{"prompts_from_a_pipe",
                                                    quadrix_program,
                                                    {},
                                                    Input::answers_pipe,
                                                    Output::file,
                                                    "in\nout\nd\n",
                                                    false,
                                                    false},
                                           Scenario{"prompts_from_the_input_file",
                                                    quadrix_program,
                                                    {"in"},
                                                    Input::input_file,
                                                    Output::file,
                                                    "out\ne\n",
                                                    true,
                                                    false},
                                           Scenario{"input_is_standard_input_for_writing",
                                                    quadrix_program,
                                                    {"-e", "-q", "in", "out"},
                                                    Input::input_written,
                                                    Output::file,
                                                    "",
                                                    true,
                                                    false},
                                           Scenario{"output_is_the_input",
                                                    quadrix_program,
                                                    {"-e", "in", "in"},
                                                    Input::null,
                                                    Output::file,
                                                    "",
                                                    true,
                                                    true},
                                           Scenario{"console_into_the_input",
                                                    quadrix_program,
                                                    {"-e", "in", "out"},
                                                    Input::null,
                                                    Output::into_input,
                                                    "",
                                                    true,
                                                    true},
                                           Scenario{"prompts_with_the_console_into_the_input",
                                                    quadrix_program,
                                                    {},
                                                    Input::answers_file,
                                                    Output::into_input,
                                                    "in\nout\ne\n",
                                                    true,
                                                    true}),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) {
                             return std::string(scenario.param.name);
                         });

}  // namespace
}  // namespace quadrix::test
