// Whole runs whose standard streams are not what a terminal session hands
// over: standard output redirected into a file of the run, descriptors set
// non-blocking, standard input shared with what runs next, devices named
// as both files, and names holding control characters shown on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "launcher.h"
#include "support/argument_vector.h"
#include "support/expected_console.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// A guard against a run that never ends, far above any run's own time.
constexpr auto patience = std::chrono::seconds(60);

// The child's standard descriptors; -1 stands for the null device.
struct Standard {
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts `words` (a path and its arguments) in `folder`.
pid_t start_words(std::vector<std::string> words, const std::string& folder, Standard standard) {
    std::vector<char*> argv = argument_vector(words);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int descriptors[3] = {standard.input, standard.output, standard.error};
        for (int i = 0; i < 3; ++i) {
            if (::dup2(descriptors[i] >= 0 ? descriptors[i] : null, i) < 0) {
                ::_exit(127);
            }
        }
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

pid_t start(const std::vector<std::string>& arguments, const std::string& folder,
            Standard standard) {
    return start_words(launch_words(quadrix_program, arguments), folder, standard);
}

// The exit status, or -1 when the child did not exit.
int wait_for(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A pipe whose ends close with the object; either end can be given away.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (ends[0] >= 0) {
            ::close(ends[0]);
        }
        ends[0] = -1;
    }
    void close_write() {
        if (ends[1] >= 0) {
            ::close(ends[1]);
        }
        ends[1] = -1;
    }
    int read_end() const { return ends[0]; }
    int write_end() const { return ends[1]; }
    int ends[2] = {-1, -1};
};

// Reads `from` until its end, or until `wanted` shows when it is not empty;
// false when `patience` ran out first.
bool read_from(int from, std::string& seen, const std::string& wanted = "") {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (wanted.empty() || seen.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pollfd ready{from, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(from, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return wanted.empty() || seen.find(wanted) != std::string::npos;
        }
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

void set_non_blocking(int descriptor) {
    ASSERT_EQ(::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK), 0);
}

// A pseudo-terminal: the test holds the master, the child gets the slave.
struct Terminal {
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            name = ::ptsname(master);
            slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~Terminal() {
        close_slave();
        ::close(master);
    }
    void close_slave() {
        if (slave >= 0) {
            ::close(slave);
        }
        slave = -1;
    }
    int master = -1;
    int slave = -1;
    std::string name;
};

std::string mode_question() {
    return "\n\n(D)ecode from or (E)ncode to MIME base 64: D\b";
}

// 1. Standard output redirected into the input or the output.

struct RedirectCase {
    const char* label;
    std::vector<std::string> arguments;
    std::string typed;     // standard input
    const char* redirect;  // the file standard output goes to
    bool append;           // ">>" rather than ">"
    const char* refused;   // the name the message gives
};

TEST(ConsoleRedirected, IntoAFileOfTheRunIsRefusedAndWritesNothingThere) {
    const std::vector<RedirectCase> cases = {
        {"output", {"-e", "bin", "out"}, "", "out", false, "out"},
        {"output quiet", {"-q", "-e", "bin", "out"}, "", "out", false, "out"},
        {"input appended", {"-e", "bin", "out"}, "", "bin", true, "bin"},
        {"input appended quiet", {"-eq", "bin", "out"}, "", "bin", true, "bin"},
        {"input by a hard link", {"-e", "bin", "out"}, "", "hard", true, "bin"},
        {"input by a symbolic link", {"-e", "soft", "out"}, "", "bin", true, "soft"},
        {"typed input", {"-q"}, "bin\nout\ne\n", "bin", true, "bin"},
        {"typed output", {}, "bin\nold\n", "old", true, "old"},
        {"made output", {"-tb64", "bin"}, "e\n", "binb64", true, "binb64"},
        {"a file as /dev/stdout", {"-q", "-e"}, "bin\n/dev/stdout\n", "out", false, "/dev/stdout"},
        {"decoding into the output", {"-d", "b64", "old"}, "", "old", true, "old"},
    };
    const std::string precious = random_bytes(5000, 11);
    const std::string old = "old contents\n";
    for (const RedirectCase& c : cases) {
        ScratchDir dir;
        write_file(dir.file("bin"), precious);
        write_file(dir.file("b64"), reference_encode(precious));
        write_file(dir.file("old"), old);
        write_file(dir.file("binb64"), old);
        ASSERT_EQ(::link(dir.file("bin").c_str(), dir.file("hard").c_str()), 0);
        ASSERT_EQ(::symlink("bin", dir.file("soft").c_str()), 0);
        write_file(dir.file("typed"), c.typed);
        const int typed = ::open(dir.file("typed").c_str(), O_RDONLY | O_CLOEXEC);
        const int output =
            ::open(dir.file(c.redirect).c_str(),
                   O_WRONLY | O_CREAT | O_CLOEXEC | (c.append ? O_APPEND : O_TRUNC), 0644);
        const std::string before = read_file(dir.file(c.redirect));
        Pipe error;
        const pid_t pid = start(c.arguments, dir.path(), {typed, output, error.write_end()});
        ::close(typed);
        ::close(output);
        error.close_write();
        std::string said;
        EXPECT_TRUE(read_from(error.read_end(), said)) << c.label;
        EXPECT_EQ(wait_for(pid), 1) << c.label;
        EXPECT_EQ(said,
                  std::string(" ERROR, CANNOT WRITE THE CONSOLE INTO FILE ") + c.refused + "\n")
            << c.label;
        EXPECT_EQ(read_file(dir.file(c.redirect)), before) << c.label << ": nothing written to it";
        EXPECT_EQ(read_file(dir.file("bin")), precious) << c.label;
        EXPECT_EQ(read_file(dir.file("old")), old) << c.label;
        EXPECT_FALSE(file_exists(dir.file("out")) && c.redirect != std::string("out"))
            << c.label << ": the output was not created";
    }
}

TEST(ConsoleRedirected, IntoAnotherFileGetsTheWholeConsole) {
    ScratchDir dir;
    const std::string data = random_bytes(3000, 12);
    write_file(dir.file("bin"), data);
    write_file(dir.file("typed"), "out\ne\n");
    const int typed = ::open(dir.file("typed").c_str(), O_RDONLY | O_CLOEXEC);
    const int output = ::open(dir.file("log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const pid_t pid = start({"bin"}, dir.path(), {typed, output, -1});
    ::close(typed);
    ::close(output);
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(read_file(dir.file("log")),
              banner() + notice() + "\n\nEnter the output file name: " + mode_question() +
                  initializing("out") + count_line(0, '\r') + progress(1026) + progress(2052) +
                  count_line(3000, '\n'));
    EXPECT_EQ(read_file(dir.file("out")), reference_encode(data));
}

// Standard error that is a file of the run as well gets nothing either.
TEST(ConsoleRedirected, WithStandardErrorThereTooWritesNothingAtAll) {
    ScratchDir dir;
    const std::string precious = random_bytes(2000, 13);
    write_file(dir.file("bin"), precious);
    const int output = ::open(dir.file("bin").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const pid_t pid = start({"-e", "bin", "out"}, dir.path(), {-1, output, output});
    ::close(output);
    EXPECT_EQ(wait_for(pid), 1);
    EXPECT_EQ(read_file(dir.file("bin")), precious);
    EXPECT_FALSE(file_exists(dir.file("out")));
}

// A run that ends before its files are opened (a name over the limit, an
// option error, the help pages) tests standard output against the names
// it knows by then and every word of the command line that would be a
// name, before, between or after the word that ends it: its held text goes
// to standard error, or nowhere when that is such a file too, never into
// the input or the output. Both programs alike.
TEST(ConsoleRedirected, AnEarlyEndSendsItsTextAwayFromTheRunsFiles) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string typed;     // standard input
        const char* redirect;  // standard output, appended to
        bool error_there;      // standard error appended there too
        int status;
        std::string shown;  // on standard error, or in `redirect` when no file of the run
    };
    const std::string long_name(126, 'n');
    const std::string long_word = "-e" + std::string(20000, 'x');
    const std::string too_long = " ERROR, CANNOT USE A FILE NAME OF MORE THAN 127 CHARACTERS\n";
    const std::string bad_x = "\n\n Error in options/arguements, cannot process -x.\n";
    const std::vector<Case> cases = {
        {"typed output over the limit",
         {"-e", "bin"},
         std::string(200, 'x') + "\n",
         "bin",
         false,
         1,
         banner() + notice() + "\n\nEnter the output file name: " + too_long},
        {"made output over the limit",
         {"-e", "-tb64", long_name},
         "",
         long_name.c_str(),
         false,
         1,
         banner() + notice() + too_long},
        {"option error",
         {"-e", "bin", "-x"},
         "",
         "bin",
         false,
         98,
         banner() + bad_x + help_pages()},
        {"option error, output",
         {"bin", "out", "-x"},
         "",
         "out",
         false,
         98,
         banner() + bad_x + help_pages()},
        {"third name",
         {"bin", "out", "more"},
         "",
         "out",
         false,
         98,
         banner() + "\n\n Error in options/arguements, more than 2 file names\n" +
             " given.  Cannot process more.\n" + help_pages()},
        {"help", {"bin", "-h"}, "", "bin", false, 99, banner() + help_pages()},
        {"outgrowing the buffer",
         {"bin", long_word},
         "",
         "bin",
         false,
         98,
         banner() + "\n\n Error in options/arguements, cannot process " + long_word + ".\n" +
             help_pages()},
        {"option error before the names",
         {"-e", "-x", "bin", "out"},
         "",
         "bin",
         false,
         98,
         banner() + bad_x + help_pages()},
        {"option error first",
         {"-x", "bin", "out"},
         "",
         "bin",
         false,
         98,
         banner() + bad_x + help_pages()},
        {"option error between the names",
         {"bin", "-x", "out"},
         "",
         "out",
         false,
         98,
         banner() + bad_x + help_pages()},
        {"help before the name", {"-h", "bin"}, "", "bin", false, 99, banner() + help_pages()},
        {"help word before the names",
         {"?", "bin", "out"},
         "",
         "out",
         false,
         99,
         banner() + help_pages()},
        {"third name",
         {"bin", "out", "more"},
         "",
         "more",
         false,
         98,
         banner() + "\n\n Error in options/arguements, more than 2 file names\n" +
             " given.  Cannot process more.\n" + help_pages()},
        {"standard error there too", {"-e", "bin", "-x"}, "", "bin", true, 98, ""},
        {"standard error there too, before the name", {"-x", "bin"}, "", "bin", true, 98, ""},
        {"into another file",
         {"-e", "bin", "-x"},
         "",
         "log",
         false,
         98,
         banner() + bad_x + help_pages()},
    };
    const std::string precious = random_bytes(3000, 17);
    for (const Case& c : cases) {
        for (const std::string& program : both_programs) {
            ScratchDir dir;
            for (const std::string& name : {std::string("bin"), long_name}) {
                write_file(dir.file(name), precious);
            }
            write_file(dir.file("out"), "old\n");
            write_file(dir.file("more"), "old\n");
            write_file(dir.file("log"), "");
            write_file(dir.file("typed"), c.typed);
            const bool run_file = c.redirect != std::string("log");
            const std::string before = read_file(dir.file(c.redirect));
            const int typed = ::open(dir.file("typed").c_str(), O_RDONLY | O_CLOEXEC);
            const int output =
                ::open(dir.file(c.redirect).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            Pipe error;
            const pid_t pid =
                start_words(launch_words(program, c.arguments), dir.path(),
                            {typed, output, c.error_there ? output : error.write_end()});
            ::close(typed);
            ::close(output);
            error.close_write();
            const std::string label = program_name(program) + ": " + c.label;
            std::string said;
            EXPECT_TRUE(read_from(error.read_end(), said)) << label;
            EXPECT_EQ(wait_for(pid), c.status) << label;
            EXPECT_EQ(said, run_file ? c.shown : "") << label;
            EXPECT_EQ(read_file(dir.file(c.redirect)), run_file ? before : c.shown) << label;
            EXPECT_EQ(read_file(dir.file("bin")), precious) << label;
            EXPECT_EQ(read_file(dir.file("out")), "old\n") << label;
            EXPECT_EQ(read_file(dir.file("more")), "old\n") << label;
        }
    }
}

// 1b. The output named as standard output's own pipe or socket
// (/dev/stdout): the data goes there alone, the console to standard error.

// Runs `program` with standard input from `typed` (written first and
// closed), standard output on `output` and standard error on a pipe; the
// status and what standard error got.
struct PipedRun {
    int status = -1;
    std::string said;
};

PipedRun run_into(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder, const std::string& typed, int output,
                  bool error_on_output = false) {
    Pipe answers;
    Pipe error;
    EXPECT_EQ(::write(answers.write_end(), typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    answers.close_write();
    const pid_t pid =
        start_words(launch_words(program, arguments), folder,
                    {answers.read_end(), output, error_on_output ? output : error.write_end()});
    error.close_write();
    PipedRun run;
    EXPECT_TRUE(read_from(error.read_end(), run.said));
    run.status = wait_for(pid);
    return run;
}

TEST(OwnPipeAsOutput, TakesTheDataAloneAndTheConsoleGoesToStandardError) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string typed;
        bool encoding;
        std::string said;  // on standard error
    };
    const std::string prompts =
        banner() + "\n\nEnter the input file name: \n\nEnter the output file name: ";
    const std::vector<Case> cases = {
        {"typed, encoding", {"-e", "-q"}, "bin\n/dev/stdout\n", true, prompts},
        {"typed, decoding", {"-q"}, "b64\n/dev/stdout\nd\n", false, prompts + mode_question()},
        {"given, encoding", {"-e", "bin", "stdout"}, "", true, plain_run("stdout", 600)},
        {"given, decoding", {"-d", "b64", "stdout"}, "", false, plain_run("stdout", 800)},
    };
    const std::string data = random_bytes(600, 18);
    for (const std::string& program : {quadrix_program, quadrix16_program}) {
        for (const Case& c : cases) {
            const std::string label = program_name(program) + ": " + c.label;
            ScratchDir dir;
            write_file(dir.file("bin"), data);
            write_file(dir.file("b64"), reference_encode(data));
            // On the command line a leading "/" begins an option word.
            ASSERT_EQ(::symlink("/dev/stdout", dir.file("stdout").c_str()), 0);
            Pipe output;
            const PipedRun run =
                run_into(program, c.arguments, dir.path(), c.typed, output.write_end());
            output.close_write();
            std::string piped;
            EXPECT_TRUE(read_from(output.read_end(), piped)) << label;
            EXPECT_EQ(run.status, 0) << label;
            EXPECT_EQ(piped, c.encoding ? reference_encode(data) : data) << label;
            EXPECT_EQ(run.said, c.said) << label;
        }
    }
}

// A socket's /dev/stdout cannot be opened: the data goes to descriptor 1
// itself. A FIFO is standard output's by its own name too. With standard
// error on the same pipe the console goes nowhere.
TEST(OwnPipeAsOutput, ASocketAFifoOrAPipeSharedWithStandardErrorGetsTheDataAlone) {
    ScratchDir dir;
    const std::string data = random_bytes(600, 19);
    write_file(dir.file("bin"), data);
    ASSERT_EQ(::symlink("/dev/stdout", dir.file("stdout").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/stderr", dir.file("stderr").c_str()), 0);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const PipedRun to_socket =
        run_into(quadrix_program, {"-e", "bin", "stdout"}, dir.path(), "", ends[1]);
    ::close(ends[1]);
    std::string received;
    EXPECT_TRUE(read_from(ends[0], received));
    ::close(ends[0]);
    EXPECT_EQ(to_socket.status, 0);
    EXPECT_EQ(received, reference_encode(data));
    EXPECT_EQ(to_socket.said, plain_run("stdout", 600));

    // A FIFO named by its own name.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(dir.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    const PipedRun to_fifo =
        run_into(quadrix_program, {"-e", "bin", "fifo"}, dir.path(), "", writer);
    ::close(writer);
    std::string from_fifo;
    EXPECT_TRUE(read_from(reader, from_fifo));
    ::close(reader);
    EXPECT_EQ(to_fifo.status, 0);
    EXPECT_EQ(from_fifo, reference_encode(data));
    EXPECT_EQ(to_fifo.said, plain_run("fifo", 600));

    Pipe output;
    const PipedRun shared = run_into(quadrix_program, {"-e", "bin", "stderr"}, dir.path(), "",
                                     output.write_end(), true);
    output.close_write();
    std::string piped;
    EXPECT_TRUE(read_from(output.read_end(), piped));
    EXPECT_EQ(shared.status, 0);
    EXPECT_EQ(piped, reference_encode(data));
}

// Prompts that went out to someone waiting for them are in the pipe ahead
// of the data: the output is refused rather than mixed with them.
TEST(OwnPipeAsOutput, AfterPromptsWentIntoThePipeIsRefused) {
    ScratchDir dir;
    write_file(dir.file("bin"), random_bytes(600, 20));
    Pipe typed;
    Pipe output;
    Pipe error;
    const pid_t pid =
        start({"-e", "-q"}, dir.path(), {typed.read_end(), output.write_end(), error.write_end()});
    typed.close_read();
    output.close_write();
    error.close_write();
    std::string piped;
    const std::string asked = banner() + "\n\nEnter the input file name: ";
    EXPECT_TRUE(read_from(output.read_end(), piped, asked));
    ASSERT_EQ(::write(typed.write_end(), "bin\n", 4), 4);
    EXPECT_TRUE(read_from(output.read_end(), piped, asked + "\n\nEnter the output file name: "));
    ASSERT_EQ(::write(typed.write_end(), "/dev/stdout\n", 12), 12);
    typed.close_write();
    std::string said;
    EXPECT_TRUE(read_from(error.read_end(), said));
    EXPECT_TRUE(read_from(output.read_end(), piped));
    EXPECT_EQ(wait_for(pid), 1);
    EXPECT_EQ(said, " ERROR, CANNOT WRITE THE CONSOLE INTO FILE /dev/stdout\n");
    EXPECT_EQ(piped, asked + "\n\nEnter the output file name: ");
}

// 1c. The input named as standard output's or standard error's own pipe
// or FIFO: the run itself is one of its writers, so its data would never
// end. It is refused as a file that cannot be opened, and no output made.
TEST(OwnPipeAsInput, IsRefusedAsAFileThatCannotBeOpened) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string typed;
        const char* standard;  // which of the run's writers the input is
        std::string shown;     // the console, on standard output
    };
    const std::string asked = "\n\nEnter the input file name: \n\nEnter the output file name: ";
    const std::vector<Case> cases = {
        {"typed /dev/stdout",
         {"-q"},
         "/dev/stdout\nout\ne\n",
         "pipe",
         banner() + asked + mode_question() + " ERROR, CANNOT OPEN /dev/stdout\n"},
        {"given stdout",
         {"-e", "-q", "stdout", "out"},
         "",
         "pipe",
         banner() + " ERROR, CANNOT OPEN stdout\n"},
        {"typed /dev/stderr",
         {"-e", "-q"},
         "/dev/stderr\nout\n",
         "error",
         banner() + asked + " ERROR, CANNOT OPEN /dev/stderr\n"},
        {"a FIFO by its own name",
         {"-d", "-q", "fifo", "out"},
         "",
         "fifo",
         banner() + " ERROR, CANNOT OPEN fifo\n"},
    };
    for (const std::string& program : both_programs) {
        for (const Case& c : cases) {
            const std::string label = program_name(program) + ": " + c.label;
            ScratchDir dir;
            ASSERT_EQ(::symlink("/dev/stdout", dir.file("stdout").c_str()), 0);
            ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
            const std::string standard = c.standard;
            Pipe typed;
            Pipe output;
            Pipe error;
            const int fifo_reader =
                ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int fifo_writer = ::open(dir.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
            const int screen = standard == "fifo" ? fifo_reader : output.read_end();
            ASSERT_EQ(::write(typed.write_end(), c.typed.data(), c.typed.size()),
                      static_cast<ssize_t>(c.typed.size()));
            typed.close_write();
            const pid_t pid = start_words(
                launch_words(program, c.arguments), dir.path(),
                {typed.read_end(), standard == "fifo" ? fifo_writer : output.write_end(),
                 error.write_end()});
            ::close(fifo_writer);
            output.close_write();
            error.close_write();
            std::string shown;
            std::string said;
            const bool ended = read_from(screen, shown) && read_from(error.read_end(), said);
            if (!ended) {
                ::kill(pid, SIGKILL);
            }
            const int status = wait_for(pid);
            ::close(fifo_reader);
            ASSERT_TRUE(ended) << label << ": the run did not end";
            EXPECT_EQ(status, 1) << label;
            EXPECT_EQ(shown, c.shown) << label;
            EXPECT_EQ(said, "") << label;
            EXPECT_FALSE(file_exists(dir.file("out"))) << label;
        }
    }
}

// 2. Non-blocking standard input and output.

// The answer comes a second after the question, on a standard input set
// non-blocking: the run must wait for it rather than take the end.
void answer_later(int answer_to, int typed, const std::string& folder) {
    Pipe screen;
    const pid_t pid = start({"-tb64", "in"}, folder, {typed, screen.write_end(), -1});
    screen.close_write();
    std::string seen;
    EXPECT_TRUE(read_from(screen.read_end(), seen, mode_question()));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(::write(answer_to, "e\n", 2), 2);
    EXPECT_TRUE(read_from(screen.read_end(), seen));
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(seen, banner() + notice() + mode_question() + initializing("inb64") +
                        count_line(0, '\r') + count_line(3, '\n'));
}

TEST(NonBlocking, StandardInputPipeWaitsForTheAnswer) {
    ScratchDir dir;
    write_file(dir.file("in"), "abc");
    Pipe typed;
    set_non_blocking(typed.read_end());
    answer_later(typed.write_end(), typed.read_end(), dir.path());
    EXPECT_EQ(read_file(dir.file("inb64")), "YWJj");
}

TEST(NonBlocking, StandardInputTerminalWaitsForTheAnswer) {
    Terminal terminal;
    if (terminal.slave < 0) {
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    }
    ScratchDir dir;
    write_file(dir.file("in"), "abc");
    set_non_blocking(terminal.slave);
    answer_later(terminal.master, terminal.slave, dir.path());
    EXPECT_EQ(read_file(dir.file("inb64")), "YWJj");
}

// A standard output that fills while the test reads nothing: the text that
// got EAGAIN still arrives, all of it, in order.
std::string error_run_text(const std::string& argument) {
    return banner() + "\n\n Error in options/arguements, cannot process " + argument + ".\n" +
           help_pages();
}

TEST(NonBlocking, StandardOutputPipeLosesNothing) {
    ScratchDir dir;
    const std::string argument = "-e" + std::string(20000, 'x');
    Pipe screen;
    ASSERT_GE(::fcntl(screen.write_end(), F_SETPIPE_SZ, 4096), 4096);
    set_non_blocking(screen.write_end());
    const pid_t pid = start({argument}, dir.path(), {-1, screen.write_end(), -1});
    screen.close_write();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string seen;
    EXPECT_TRUE(read_from(screen.read_end(), seen));
    EXPECT_EQ(wait_for(pid), 98);
    EXPECT_EQ(seen, error_run_text(argument));
}

TEST(NonBlocking, StandardOutputTerminalLosesNothing) {
    Terminal terminal;
    if (terminal.slave < 0) {
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    }
    ScratchDir dir;
    const std::string argument = "-e" + std::string(20000, 'x');
    set_non_blocking(terminal.slave);
    const pid_t pid = start({argument}, dir.path(), {-1, terminal.slave, -1});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The terminal shows each line end as CR LF; the text has no other CR.
    const std::string wanted = error_run_text(argument);
    std::string seen;
    const std::string last_line = "Encoding\".\r\n";
    EXPECT_TRUE(read_from(terminal.master, seen, last_line));
    EXPECT_EQ(wait_for(pid), 98);
    std::string lines;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen.compare(i, 2, "\r\n") != 0) {
            lines += seen[i];
        }
    }
    EXPECT_EQ(lines, wanted);
}

// 3. Standard input shared with what runs next.

// A shell function `q` that starts the program as the tests do.
std::string program_function(const std::string& program = quadrix_program) {
    std::string words;
    for (const std::string& word : launch_words(program, {})) {
        words += "'" + word + "' ";
    }
    return "q() { " + words + "\"$@\"; }; ";
}

struct SharedCase {
    const char* label;
    std::string script;  // run by sh, with q the program
    std::string shown;   // its whole standard output
};

TEST(SharedInput, WhatTheConsoleDoesNotTakeStaysForTheNextReader) {
    const std::string dialogue = banner() + "\n\nEnter the input file name: " +
                                 "\n\nEnter the output file name: " + mode_question();
    const std::string pause = banner() + help_pages();
    const std::vector<SharedCase> cases = {
        {"answers from a file", R"(( q -q; read -r n; echo "$n" ) < answers)", dialogue + "NEXT\n"},
        {"answers from a pipe", R"(cat answers | ( q -q; read -r n; echo "$n" ))",
         dialogue + "NEXT\n"},
        {"pause from a file", R"(( q -h; read -r n; echo "$n" ) < keys)", pause + "NEXT\n"},
        {"pause from a pipe", R"(cat keys | ( q -h; read -r n; echo "$n" ))", pause + "NEXT\n"},
    };
    for (const SharedCase& c : cases) {
        ScratchDir dir;
        const std::string data = random_bytes(1000, 14);
        write_file(dir.file("in"), data);
        write_file(dir.file("answers"), "in\nout\ne\nNEXT\nlast\n");
        write_file(dir.file("keys"), "xNEXT\nlast\n");
        Pipe screen;
        const pid_t pid = start_words({"/bin/sh", "-c", program_function() + c.script}, dir.path(),
                                      {-1, screen.write_end(), -1});
        screen.close_write();
        std::string seen;
        EXPECT_TRUE(read_from(screen.read_end(), seen)) << c.label;
        EXPECT_EQ(wait_for(pid), 0) << c.label;
        EXPECT_EQ(seen, c.shown) << c.label;
        if (c.shown == dialogue + "NEXT\n") {
            EXPECT_EQ(read_file(dir.file("out")), reference_encode(data)) << c.label;
        }
    }
}

// Answers ahead of the data on standard input, which is then named as the
// input: through a pipe, or a file that /dev/stdin or its own name would
// open anew at its start. Either way the data is what follows the answers.
TEST(SharedInput, InputThatIsStandardInputAfterTheAnswersGetsAllTheRest) {
    struct Case {
        const char* label;
        bool piped;
        const char* input;  // the name typed for the input
        const char* mode;   // the answer to the mode question
    };
    const std::vector<Case> cases = {
        {"pipe, encoding", true, "/dev/stdin", "e"},  {"pipe, decoding", true, "/dev/stdin", "d"},
        {"file, encoding", false, "/dev/stdin", "e"}, {"file, decoding", false, "/dev/stdin", "d"},
        {"file by its name", false, "fed", "e"},
    };
    // A run that stops reading early must fail the test, not end it.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string payload = random_bytes(100000, 15);
    for (const Case& c : cases) {
        ScratchDir dir;
        const bool encoding = std::string(c.mode) == "e";
        const std::string fed = std::string(c.input) + "\nout\n" + c.mode + "\n" +
                                (encoding ? payload : reference_encode(payload));
        write_file(dir.file("fed"), fed);
        Pipe typed;
        const int input =
            c.piped ? typed.read_end() : ::open(dir.file("fed").c_str(), O_RDONLY | O_CLOEXEC);
        const pid_t pid = start({"-q"}, dir.path(), {input, -1, -1});
        typed.close_read();
        if (c.piped) {
            ASSERT_EQ(::write(typed.write_end(), fed.data(), fed.size()),
                      static_cast<ssize_t>(fed.size()));
        } else {
            ::close(input);
        }
        typed.close_write();
        EXPECT_EQ(wait_for(pid), 0) << c.label;
        EXPECT_EQ(read_file(dir.file("out")), encoding ? reference_encode(payload) : payload)
            << c.label;
    }
}

// Standard input a file named as the input, with no answer taken from it:
// the input is read whole from its start, and standard input is left where
// it was for whoever reads it next. A shell's loop reads a list that names
// itself; a file's first bytes were skipped by another before the run.
TEST(SharedInput, StandardInputsFileWithNoAnswersTakenIsReadWholeAndLeftWhereItWas) {
    for (const std::string& program : both_programs) {
        const std::string label = program_name(program);
        ScratchDir dir;
        const std::vector<std::string> listed = {"a-list", "f1", "f2", "f3"};
        write_file(dir.file("a-list"), "a-list\nf1\nf2\nf3\n");
        for (std::size_t i = 1; i < listed.size(); ++i) {
            write_file(dir.file(listed[i]), random_bytes(3000, 30 + static_cast<unsigned>(i)));
        }
        const std::string list = read_file(dir.file("a-list"));
        Pipe screen;
        const pid_t loop = start_words(
            {"/bin/sh", "-c",
             program_function(program) +
                 R"(while read -r f; do q -e -q "$f" "$f.b64" || exit 9; done < a-list)"},
            dir.path(), {-1, screen.write_end(), -1});
        screen.close_write();
        std::string seen;
        EXPECT_TRUE(read_from(screen.read_end(), seen)) << label;
        EXPECT_EQ(wait_for(loop), 0) << label;
        for (const std::string& name : listed) {
            EXPECT_EQ(read_file(dir.file(name + ".b64")),
                      reference_encode(read_file(dir.file(name))))
                << label << ": " << name;
        }
        EXPECT_EQ(read_file(dir.file("a-list")), list) << label;

        const std::string data = random_bytes(1000, 34);
        for (const char* mode : {"-e", "-d"}) {
            const bool encoding = std::string(mode) == "-e";
            write_file(dir.file("in"), encoding ? data : reference_encode(data));
            const int input = ::open(dir.file("in").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::lseek(input, 500, SEEK_SET), 500);
            const pid_t pid = start_words(launch_words(program, {"-q", mode, "in", "o"}),
                                          dir.path(), {input, -1, -1});
            EXPECT_EQ(wait_for(pid), 0) << label << " " << mode;
            EXPECT_EQ(::lseek(input, 0, SEEK_CUR), 500) << label << " " << mode;
            ::close(input);
            EXPECT_EQ(read_file(dir.file("o")), encoding ? reference_encode(data) : data)
                << label << " " << mode;
        }
    }
}

// 4. Devices named as both files.

TEST(DevicesNamedTwice, NullDeviceAndTerminalPass) {
    ScratchDir dir;
    ASSERT_EQ(::symlink("/dev/null", dir.file("null").c_str()), 0);
    for (const char* mode : {"-e", "-d"}) {
        Pipe screen;
        const pid_t pid = start({"-q", mode, "null", "null"}, dir.path(), {-1, screen.write_end()});
        screen.close_write();
        std::string seen;
        EXPECT_TRUE(read_from(screen.read_end(), seen));
        EXPECT_EQ(wait_for(pid), 0) << mode;
        EXPECT_EQ(seen, banner()) << mode;
    }

    Terminal terminal;
    if (terminal.slave < 0) {
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    }
    // Typed at the prompts: the terminal's own name twice. The run reads
    // QUJD and the end (Ctrl-D) from the terminal, and writes ABC back to it.
    write_file(dir.file("typed"), terminal.name + "\n" + terminal.name + "\n");
    const int typed = ::open(dir.file("typed").c_str(), O_RDONLY | O_CLOEXEC);
    Pipe screen;
    const pid_t pid = start({"-q", "-d"}, dir.path(), {typed, screen.write_end(), -1});
    ::close(typed);
    screen.close_write();
    ASSERT_EQ(::write(terminal.master, "QUJD\n\x04", 6), 6);
    std::string seen;
    EXPECT_TRUE(read_from(screen.read_end(), seen));
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(seen, banner() + "\n\nEnter the input file name: \n\nEnter the output file name: ");
    std::string shown;
    EXPECT_TRUE(read_from(terminal.master, shown, "ABC"));
}

// 5. One file through two devices: run_same_file_test.cpp.

// 6. Control characters of a name.

TEST(NamesOnATerminal, ShowControlCharactersAsQuestionMarks) {
    Terminal terminal;
    if (terminal.slave < 0) {
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    }
    ScratchDir dir;
    write_file(dir.file("src"), "abc");
    const std::string name = "o\033]0;x\007\033[2J\x7f";
    const std::string missing = std::string("m\r\t\001");
    // On the terminal: the line ends come as CR LF.
    {
        const pid_t pid = start({"-e", "src", name}, dir.path(), {-1, terminal.slave, -1});
        std::string seen;
        EXPECT_TRUE(read_from(terminal.master, seen, count_line(3, '\r') + "\n"));
        EXPECT_EQ(wait_for(pid), 0);
        EXPECT_NE(seen.find("\r\n\r\nInitializing o?]0;x??[2J?\r\n"), std::string::npos) << seen;
        EXPECT_EQ(seen.find('\033'), std::string::npos);
        EXPECT_EQ(read_file(dir.file(name)), "YWJj");
    }
    {
        const pid_t pid = start({"-q", "-e", missing, "out"}, dir.path(), {-1, terminal.slave, -1});
        std::string seen;
        EXPECT_TRUE(read_from(terminal.master, seen, " ERROR, CANNOT OPEN m???\r\n")) << seen;
        EXPECT_EQ(wait_for(pid), 1);
    }
    // Anywhere else the bytes go out as they are.
    for (const auto& [arguments, shown] :
         {std::pair{std::vector<std::string>{"-e", "src", name}, initializing(name)},
          std::pair{std::vector<std::string>{"-q", "-e", missing, "out"},
                    " ERROR, CANNOT OPEN " + missing + "\n"}}) {
        Pipe screen;
        const pid_t pid = start(arguments, dir.path(), {-1, screen.write_end(), -1});
        screen.close_write();
        std::string seen;
        EXPECT_TRUE(read_from(screen.read_end(), seen));
        wait_for(pid);
        EXPECT_NE(seen.find(shown), std::string::npos) << seen;
    }
}

// Every C0 control and DEL, the C1 controls in UTF-8 and as lone bytes
// show as one '?' each; characters that merely hold such a byte inside a
// valid sequence, and bytes that are no control, stay.
TEST(NamesOnATerminal, ShowEveryControlAsOneQuestionMarkAndKeepAllElse) {
    std::string every_c0;
    for (char c = 1; c < 32; ++c) {
        every_c0 += c;
    }
    every_c0 += '\x7f';
    const std::vector<std::pair<std::string, std::string>> cases = {
        {every_c0, std::string(32, '?')},
        {"a\u009Bb\u0085c", "a?b?c"},  // CSI and NEL as UTF-8
        {"\u0080\u009F", "??"},        // the ends of the C1 range
        {"x\x9B[2Jy\x80", "x?[2Jy?"},  // lone bytes
        {"\xE2\x9B", "\xE2?"},         // a sequence cut short
        // U+202E turns text around on a terminal, but ls shows it too: the
        // case pins that it is kept, so the literal must hold it.
        // NOLINTNEXTLINE(misc-misleading-bidirectional)
        {"\u011B\u202E\U0001F600\u00A0", "\u011B\u202E\U0001F600\u00A0"},
        {"\xA0\xC2"
         "A\xFF",
         "\xA0\xC2"
         "A\xFF"},                      // bytes that are no control
        {"\xED\xA0\x80", "\xED\xA0?"},  // a surrogate is no sequence
        // Overlong leads begin no sequence: the CSI byte after C1 is a
        // lone C1 byte, never stepped over as a continuation.
        {"x\xC0\x80\xC1\x9B[2Jy", "x\xC0?\xC1?[2Jy"},
    };
    ScratchDir dir;
    for (const auto& [name, shown] : cases) {
        Terminal terminal;
        if (terminal.slave < 0) {
            GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
        }
        const pid_t pid = start({"-q", "-e", name, "out"}, dir.path(), {-1, terminal.slave, -1});
        const std::string end = " ERROR, CANNOT OPEN " + shown + "\r\n";
        std::string seen;
        EXPECT_TRUE(read_from(terminal.master, seen, end)) << shown;
        EXPECT_EQ(wait_for(pid), 1) << shown;
        terminal.close_slave();
        read_from(terminal.master, seen);
        std::string title = banner();
        title.insert(title.size() - 1, "\r");
        EXPECT_EQ(seen, title + end) << shown;
    }
}

}  // namespace
}  // namespace quadrix::test
