#include "support/refusal.h"

#include "support/expected_console.h"
#include "support/scratch.h"

namespace quadrix::test {

std::string output_refusal(const std::string& output, const std::string& error) {
    return banner() + notice() + initializing(output) + error + output + "\n";
}

::testing::AssertionResult refused(const RunResult& result, const std::string& console,
                                   const std::string& input_path, const std::string& input) {
    if (result.status != 1) {
        return ::testing::AssertionFailure()
               << "status " << result.status << " (signal " << result.signal << "), not 1";
    }
    if (result.output != console) {
        return ::testing::AssertionFailure() << "console\n"
                                             << result.output << "\ninstead of\n"
                                             << console;
    }
    if (!file_exists(input_path)) {
        return ::testing::AssertionFailure() << "the input " << input_path << " is gone";
    }
    // The bytes are not printed: inputs are large.
    const std::string left = read_file(input_path);
    if (left != input) {
        return ::testing::AssertionFailure()
               << "the input " << input_path << " changed: " << left.size() << " bytes, was "
               << input.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quadrix::test
