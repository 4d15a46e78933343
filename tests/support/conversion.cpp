#include "support/conversion.h"

#include <iterator>

#include "front/run_driver.h"

namespace quadrix::test {

bool open_conversion(RunState& state, const ConversionSetup& setup, const char* input_path,
                     const char* output_path) {
    state.mode = setup.mode;
    const StreamModes modes = stream_modes(setup.mode);
    if (open_stream(state.input_stream, input_path, modes.input, setup.rule) !=
        OpenOutcome::opened) {
        return false;
    }
    if (open_stream(state.output_stream, output_path, modes.output, setup.rule,
                    state.input_stream) != OpenOutcome::opened) {
        close_stream(state.input_stream);
        state.input_stream = nullptr;
        return false;
    }
    state.input_stream->capacity = setup.input_capacity;
    state.output_stream->capacity = setup.output_capacity;
    return true;
}

bool close_conversion(RunState& state) {
    const int input_closed = close_stream(state.input_stream);
    const int output_closed = close_stream(state.output_stream);
    state.input_stream = nullptr;
    state.output_stream = nullptr;
    return input_closed == 0 && output_closed == 0;
}

ConversionResult convert_files(RunState& state, const ConversionSetup& setup,
                               const char* input_path, const char* output_path) {
    ConversionResult result;
    result.opened = open_conversion(state, setup, input_path, output_path);
    if (result.opened) {
        result.count = convert_input(state, setup.kernel);
        result.closed = close_conversion(state);
    }
    return result;
}

std::vector<const BulkKernel*> kernels_run_here(PerValuePath per_value) {
    std::vector<const BulkKernel*> kernels;
    if (per_value == PerValuePath::listed) {
        kernels.push_back(nullptr);
    }
    for (const BulkKernel* kernel : bulk_kernels) {
        if (kernel->runs_here()) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

std::string_view kernel_name(const BulkKernel* kernel) {
    return kernel == nullptr ? per_value_path_name : std::string_view(kernel->name);
}

std::vector<const BulkKernel*> kernels_listed(PerValuePath per_value) {
    std::vector<const BulkKernel*> kernels;
    if (per_value == PerValuePath::listed) {
        kernels.push_back(nullptr);
    }
    kernels.insert(kernels.end(), std::begin(bulk_kernels), std::end(bulk_kernels));
    return kernels;
}

std::string skipped_kernel(const BulkKernel* kernel) {
    if (kernel == nullptr || kernel->runs_here()) {
        return {};
    }
    const std::string name(kernel_name(kernel));
    return kernel->decode_run == nullptr
               ? "the " + name + " kernel is not built for this CPU family"
               : "this CPU does not run the " + name + " kernel; its tests run where one does";
}

}  // namespace quadrix::test
