#include "support/child_process.h"
#include "support/argument_vector.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "launcher.h"

namespace quadrix::test {
namespace {

constexpr uid_t nobody = 65534;

// A test that is not run as root is unprivileged already.
bool drop_privileges() {
    return ::getuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(char** argv, const std::string& folder,
                                 const ChildOptions& options, int output) {
    const int input =
        options.standard_input >= 0 ? options.standard_input : ::open("/dev/null", O_RDONLY);
    if (options.standard_output >= 0) {
        output = options.standard_output;
    }
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::chdir(folder.c_str()) != 0) {
        ::_exit(127);
    }
    if (options.unprivileged && !drop_privileges()) {
        ::_exit(127);
    }
    for (const int descriptor : options.closed_descriptors) {
        ::close(descriptor);
    }
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (options.file_size_limit != 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.file_size_limit, options.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(127);
        }
    }
    ::execv(argv[0], argv);
    ::_exit(127);
}

}  // namespace

bool read_some(Child& child) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(child.output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        child.seen.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

Child start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const ChildOptions& options) {
    std::vector<std::string> words = launch_words(program, arguments);
    std::vector<char*> argv = argument_vector(words);

    Child child;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return child;
    }
    if (options.small_pipe) {
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    }
    child.pid = ::fork();
    if (child.pid == 0) {
        become_program(argv.data(), folder, options, ends[1]);
    }
    ::close(ends[1]);
    child.output = ends[0];
    return child;
}

bool can_run_unprivileged(const std::string& program) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(drop_privileges() && ::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void close_output(Child& child) {
    if (child.output >= 0) {
        ::close(child.output);
        child.output = -1;
    }
}

RunResult finish_program(Child& child) {
    if (child.output >= 0) {
        while (read_some(child)) {
        }
        close_output(child);
    }
    RunResult result;
    int status = 0;
    if (child.pid > 0 && ::waitpid(child.pid, &status, 0) == child.pid) {
        if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.output = child.seen;
    result.raw_output = child.seen;
    return result;
}

}  // namespace quadrix::test
