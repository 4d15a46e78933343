// The Windows programs at wine's console, typed at as a user types: a test
// that runs on the Linux host of a Windows build. wine gives a program a
// console of its own (its standard handles are console handles: it reads
// with ReadConsoleW and writes with WriteConsoleW) only when it is started
// on a terminal, so each program runs on a pseudo-terminal here, and the
// keys are typed into it once the prompt they answer is on the screen.
//
// With --shell, the programs are started by the host's shell instead, with
// standard output redirected by it: wine makes a Windows handle of the
// shell's descriptor, one that is not opened by name and lacks the rights
// a Windows parent would give it.
//
//   wine_console_test [--shell] WINE_RUN STATE_DIR PROGRAM...
//
// WINE_RUN is cmake/toolchains/wine-run.sh, STATE_DIR its state folder,
// each PROGRAM a Windows program of the build (a host path). Prints each
// failed check and ends with status 1 if there was one.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string& what, const std::string& seen = "") {
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
        if (!seen.empty()) {
            std::printf("--- the screen ---\n%s\n------------------\n", seen.c_str());
        }
    }
}

// What the console wrote, as plain text: wine's console draws the screen
// with escape sequences (cursor shown and hidden, a line's end erased, the
// cursor moved on over blanks) and ends lines with CR CR LF on the
// terminal. The moves become the blanks they stand for, the rest goes.
std::string screen_text(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\033' && i + 1 < raw.size() && raw[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < raw.size() && !(raw[end] >= '@' && raw[end] <= '~')) {
                ++end;
            }
            if (end < raw.size() && raw[end] == 'C') {
                text.append(static_cast<std::size_t>(std::atoi(raw.c_str() + i + 2)), ' ');
            }
            i = end;
            continue;
        }
        if (raw[i] == '\r' &&
            (raw.compare(i, 2, "\r\n") == 0 || raw.compare(i, 3, "\r\r\n") == 0)) {
            continue;
        }
        text += raw[i];
    }
    return text;
}

struct Step {
    std::string wait_for;  // on the screen, after what earlier steps waited for
    std::string typed;     // then typed, as the terminal's UTF-8 bytes
};

struct Session {
    int status = -1;
    std::string screen;  // screen_text of all the console wrote
};

// Reads what the program wrote; false at its end (the terminal closed) or
// when nothing came for a minute, which only a hung program does.
bool read_more(int terminal, std::string& raw) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 60000) != 1) {
        return false;
    }
    char chunk[4096];
    const ssize_t got = ::read(terminal, chunk, sizeof chunk);
    if (got <= 0) {
        return false;
    }
    raw.append(chunk, static_cast<std::size_t>(got));
    return true;
}

Session run_at_console(const std::vector<std::string>& command, const std::string& folder,
                       const std::vector<Step>& steps) {
    Session session;
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        check(false, "cannot make a pseudo-terminal");
        return session;
    }
    const std::string side = ::ptsname(terminal);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int tty = ::open(side.c_str(), O_RDWR);
        if (tty < 0 || ::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        // Raw from the start, as wine's console sets it once it reads: keys
        // typed before that would otherwise be changed (CR to LF) and echoed
        // by the terminal itself.
        termios modes{};
        if (::tcgetattr(tty, &modes) == 0) {
            ::cfmakeraw(&modes);
            ::tcsetattr(tty, TCSANOW, &modes);
        }
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::close(tty);
        ::close(terminal);
        // wine's console takes the terminal's bytes as UTF-8 in this locale.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string raw;
    std::size_t seen_up_to = 0;
    bool open = true;
    for (const Step& step : steps) {
        std::size_t found = std::string::npos;
        while ((found = screen_text(raw).find(step.wait_for, seen_up_to)) == std::string::npos &&
               (open = read_more(terminal, raw))) {
        }
        check(found != std::string::npos, "the screen shows \"" + step.wait_for + "\"",
              screen_text(raw));
        if (found == std::string::npos) {
            break;
        }
        seen_up_to = found + step.wait_for.size();
        if (::write(terminal, step.typed.data(), step.typed.size()) !=
            static_cast<ssize_t>(step.typed.size())) {
            check(false, "cannot type \"" + step.typed + "\"");
        }
    }
    while (open && read_more(terminal, raw)) {
    }
    int status = 0;
    if (!open) {
        ::kill(child, SIGKILL);
    }
    ::waitpid(child, &status, 0);
    ::close(terminal);
    session.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    session.screen = screen_text(raw);
    return session;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/quadrix-console-XXXXXX";
        path = ::mkdtemp(pattern) != nullptr ? pattern : "";
        check(!path.empty(), "cannot make a scratch folder");
    }
    ~Scratch() {
        for (const std::string& name : names_in(path)) {
            ::unlink((path + "/" + name).c_str());
        }
        ::rmdir(path.c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

const std::string e_acute = "\u00E9";
const std::string cjk = "\u65E5";
const std::string emoji = "\U0001F600";

void test_program(const std::string& wine_run, const std::string& state,
                  const std::string& program) {
    const std::string label = program.substr(program.find_last_of('/') + 1) + ": ";
    const auto command = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {wine_run, state, program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    };

    {
        // Names typed at the console reach the files as typed; the screen
        // echoes them.
        Scratch dir;
        const std::string input = e_acute + "-" + cjk + ".txt";
        const std::string output = "out-" + e_acute + emoji + ".b64";
        write_whole(dir.file(input), "abc");
        const Session run =
            run_at_console(command({}), dir.path,
                           {{"Enter the input file name:", input + "\r"},
                            {"Enter the output file name:", output + "\r"},
                            {"(D)ecode from or (E)ncode to MIME base 64: D", "e\r"}});
        check(run.status == 0, label + "typed names: status 0", run.screen);
        check(read_whole(dir.file(output)) == "YWJj", label + "typed names: the output",
              run.screen);
        check(names_in(dir.path) == std::set<std::string>{input, output},
              label + "typed names: no other file");
        // wine's console shows a character beyond U+FFFF as two U+FFFD:
        // the screen is checked up to the emoji.
        check(run.screen.find("Initializing out-" + e_acute) != std::string::npos,
              label + "typed names: the output named on the screen", run.screen);
        check(run.screen.find("3 characters converted.") != std::string::npos,
              label + "typed names: the count", run.screen);
    }
    {
        // A name from the command line is shown as it was given.
        Scratch dir;
        const std::string missing = cjk + cjk + "-" + e_acute + ".txt";
        const Session run = run_at_console(command({"-e", missing, "out"}), dir.path, {});
        check(run.status == 1, label + "missing input: status 1", run.screen);
        check(run.screen.find(" ERROR, CANNOT OPEN " + missing + "\n") != std::string::npos,
              label + "missing input: named on the screen", run.screen);
        check(names_in(dir.path).empty(), label + "missing input: nothing made");
    }
    {
        // Control characters of a name show as '?' at the console, the C1
        // ones (CSI, NEL) as well; other characters stay.
        Scratch dir;
        const std::string missing = "a\u009Bb\u0085c\x01" + e_acute + ".txt";
        const Session run = run_at_console(command({"-e", missing, "out"}), dir.path, {});
        check(run.status == 1, label + "controls: status 1", run.screen);
        check(
            run.screen.find(" ERROR, CANNOT OPEN a?b?c?" + e_acute + ".txt\n") != std::string::npos,
            label + "controls: shown as '?'", run.screen);
    }
    {
        // The pause of the help pages reads the console too.
        Scratch dir;
        const Session run =
            run_at_console(command({"-h"}), dir.path, {{"Press ENTER key to continue", "\r"}});
        check(run.status == 99, label + "help: status 99", run.screen);
        check(run.screen.find("6.8, \"Base64 Content-Transfer-Encoding\".") != std::string::npos,
              label + "help: the second page after the pause", run.screen);
    }
    {
        // Ctrl-Z at the start of a line ends the typed input, as on Windows.
        Scratch dir;
        write_whole(dir.file("in"), "abc");
        const Session run = run_at_console(command({"-e", "in"}), dir.path,
                                           {{"Enter the output file name:", "\x1A\r"}});
        check(run.status == 1, label + "Ctrl-Z: status 1", run.screen);
        // The blank after OPEN is erased rather than drawn at a line's end.
        check(run.screen.find(" ERROR, CANNOT OPEN\n") != std::string::npos,
              label + "Ctrl-Z: the empty name cannot be opened", run.screen);
        check(names_in(dir.path) == std::set<std::string>{"in"}, label + "Ctrl-Z: nothing made");
    }
}

// A word for the host's shell, quoted so that it stays one word.
std::string shell_word(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

struct Redirection {
    const char* label;
    std::vector<std::string> arguments;
    std::string redirect;  // the shell's redirection of standard output
    std::string into;      // the file it names
};

// Runs the program with its arguments, in `folder`, through the host's
// shell, which sends standard output where `redirect` says, standard error
// to the file err and reads standard input from the null device.
int run_in_shell(const std::string& wine_run, const std::string& state, const std::string& program,
                 const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& redirect) {
    std::string script = "cd " + shell_word(folder) + " && " + shell_word(wine_run) + " " +
                         shell_word(state) + " " + shell_word(program);
    for (const std::string& argument : arguments) {
        script += " " + shell_word(argument);
    }
    const int status = std::system((script + " " + redirect + " 2> err < /dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard output sent by the shell into a file of the run is refused as
// one from a Windows parent is: status 1, the message on standard error,
// nothing written to that file, and the inputs as they were. Into another
// file the run goes on, which shows that the identity of such a handle is
// read rather than taken for any file's.
void test_shell_redirection(const std::string& wine_run, const std::string& state,
                            const std::string& program) {
    const std::string label = program.substr(program.find_last_of('/') + 1) + ": ";
    const std::vector<Redirection> cases = {
        {"encoding into the output", {"-e", "bin", "out"}, "> out", "out"},
        {"encoding appended to the input", {"-e", "bin", "out"}, ">> bin", "bin"},
        {"quiet, appended to the input", {"-e", "-q", "bin", "out"}, ">> bin", "bin"},
        {"decoding appended to the output", {"-d", "b64", "out"}, ">> out", "out"},
        {"decoding appended to the input", {"-d", "b64", "out"}, ">> b64", "b64"},
    };
    std::string precious;
    for (int i = 0; i < 900; ++i) {
        precious += static_cast<char>((i * 7919) % 256);
    }
    const std::string encoded = "AAEC";
    for (const Redirection& c : cases) {
        Scratch dir;
        write_whole(dir.file("bin"), precious);
        write_whole(dir.file("b64"), encoded);
        write_whole(dir.file("out"), "old");
        // ">" empties the file before the run starts; the run adds nothing.
        const std::string kept = c.redirect[1] == '>' ? read_whole(dir.file(c.into)) : "";
        const int status =
            run_in_shell(wine_run, state, program, c.arguments, dir.path, c.redirect);
        const std::string what = label + c.label;
        // Windows text: its line ends are CR LF.
        const std::string said = read_whole(dir.file("err"));
        check(status == 1, what + ": status 1", said);
        check(said.find(" ERROR, CANNOT WRITE THE CONSOLE INTO FILE " + c.into + "\r\n") !=
                  std::string::npos,
              what + ": the message on standard error", said);
        check(read_whole(dir.file(c.into)) == kept, what + ": nothing written there");
        check(read_whole(dir.file("bin")) == precious && read_whole(dir.file("b64")) == encoded,
              what + ": the inputs as they were");
    }
    Scratch dir;
    write_whole(dir.file("bin"), "abc");
    const int status =
        run_in_shell(wine_run, state, program, {"-e", "bin", "out"}, dir.path, "> log");
    check(status == 0, label + "into a log: status 0", read_whole(dir.file("err")));
    check(read_whole(dir.file("out")) == "YWJj", label + "into a log: the output");
    check(read_whole(dir.file("log")).find("3 characters converted.") != std::string::npos,
          label + "into a log: the console there", read_whole(dir.file("log")));
}

}  // namespace

int main(int argc, char** argv) {
    const bool shell = argc > 1 && std::strcmp(argv[1], "--shell") == 0;
    if (shell) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: wine_console_test [--shell] WINE_RUN STATE_DIR PROGRAM...\n");
        return 2;
    }
    // Each line as it is known, in case wine hangs a program.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (int i = 3; i < argc; ++i) {
        if (shell) {
            test_shell_redirection(argv[1], argv[2], argv[i]);
        } else {
            test_program(argv[1], argv[2], argv[i]);
        }
    }
    std::printf("%d failed check%s\n", failures, failures == 1 ? "" : "s");
    return failures == 0 ? 0 : 1;
}
