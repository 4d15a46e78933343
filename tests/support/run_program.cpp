#include "support/run_program.h"
#include "support/argument_vector.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher.h"
#include "support/scratch.h"

namespace quadrix::test {

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& folder) {
    ScratchDir io;
    const std::string in_path = io.file("stdin");
    const std::string out_path = io.file("stdout");
    write_file(in_path, input);

    std::vector<std::string> words = launch_words(program, arguments);
    std::vector<char*> argv = argument_vector(words);

    RunResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.output = read_file(out_path);
    result.raw_output = result.output;
    return result;
}

}  // namespace quadrix::test
