// The tests' build of the two programs takes its kernel from QUADRIX_KERNEL,
// and refuses a kernel it cannot take before it opens anything; the
// programs as installed read no environment at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_capture.h"
#include "support/expected_console.h"
#include "support/host.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/refusal.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

struct SettingRun {
    RunResult result;
    std::string errors;  // its standard error
};

// Runs `program` in `dir`, encoding the file "in" to "out".
SettingRun run_encode(const TestProgram& program, const ScratchDir& dir) {
    const ErrorCapture errors;
    SettingRun run{run_program(program, {"-e", "in", "out"}, "", dir.path()), {}};
    run.errors = errors.text();
    return run;
}

// Refused before anything is opened: no console text, the message (a line
// of text in the host's line ends), the input as it was and no output file.
void expect_refused(const TestProgram& program, const std::string& message) {
    ScratchDir dir;
    const std::string input = random_bytes(3000, 61);
    write_file(dir.file("in"), input);
    const SettingRun run = run_encode(program, dir);
    EXPECT_TRUE(refused(run.result, "", dir.file("in"), input)) << program_label(program);
    EXPECT_EQ(run.errors, host_text(message)) << program_label(program);
    EXPECT_FALSE(file_exists(dir.file("out"))) << program_label(program);
}

std::string all_names() {
    std::string names;
    for (const BulkKernel* kernel : bulk_kernels) {
        names += std::string(" ") + kernel->name + ",";
    }
    return names + " and " + std::string(per_value_path_name);
}

TEST(KernelSetting, ANameThatIsNoKernelIsRefused) {
    // A near miss of a real name, too. (An empty value cannot be set on
    // Windows, where it removes the variable.)
    for (const char* name : {"AVX2", "avx", "none ", "no such kernel", "per-value"}) {
        for (const std::string& path : {quadrix_test_program, quadrix16_test_program}) {
            expect_refused({path, name}, "QUADRIX_KERNEL=" + std::string(name) +
                                             ": no such kernel; the names are" + all_names() +
                                             " for the per-value path alone\n");
        }
    }
}

TEST(KernelSetting, AKernelThisCpuCannotRunIsRefused) {
    std::vector<const BulkKernel*> not_here;
    for (const BulkKernel* kernel : bulk_kernels) {
        if (!kernel->runs_here()) {
            not_here.push_back(kernel);
        }
    }
    if (not_here.empty()) {
        GTEST_SKIP() << "this CPU runs every kernel of the list";
    }
    for (const BulkKernel* kernel : not_here) {
        for (const std::string& path : {quadrix_test_program, quadrix16_test_program}) {
            expect_refused({path, kernel->name}, "QUADRIX_KERNEL=" + std::string(kernel->name) +
                                                     ": this CPU cannot run that kernel\n");
        }
    }
}

TEST(KernelSetting, EachKernelThisCpuRunsIsTakenAndSaysNothing) {
    const std::string bytes = random_bytes(3000, 62);
    for (const TestProgram& program : both_programs_with_each_kernel()) {
        ScratchDir dir;
        write_file(dir.file("in"), bytes);
        const SettingRun run = run_encode(program, dir);
        EXPECT_EQ(run.result.status, 0) << program_label(program);
        EXPECT_EQ(run.result.output, plain_run("out", bytes.size(), {1026, 2052}))
            << program_label(program);
        EXPECT_EQ(run.errors, "") << program_label(program);
        EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(bytes)))
            << program_label(program);
    }
}

TEST(KernelSetting, TheInstalledProgramsReadNoEnvironment) {
    const std::string bytes = random_bytes(3000, 63);
    for (const std::string& path : both_programs) {
        for (const char* name : {"no such kernel", per_value_path_name.data()}) {
            ScratchDir dir;
            write_file(dir.file("in"), bytes);
            const SettingRun run = run_encode({path, name}, dir);
            EXPECT_EQ(run.result.status, 0) << path << " " << name;
            EXPECT_EQ(run.errors, "") << path << " " << name;
            EXPECT_EQ(read_file(dir.file("out")), host_text(reference_encode(bytes)))
                << path << " " << name;
        }
    }
}

}  // namespace
}  // namespace quadrix::test
