// One conversion in-process through the real streams and the run driver's
// conversion loop, between two named files: opened in the modes the
// program uses for the direction, converted with a chosen kernel, closed.
// Used by the tests and the fuzz targets alike, so it reports rather than
// asserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kernel_registry.h"
#include "engine/run_state.h"
#include "platform/stream.h"

namespace quadrix::test {

struct ConversionSetup {
    char mode = 'e';  // 'e' or 'd'
    TextRule rule = TextRule::drop_cr_before_lf;
    std::size_t input_capacity = stream_buffer_size;
    std::size_t output_capacity = stream_buffer_size;
    const BulkKernel* kernel = nullptr;  // null: the per-value path alone
};

// Opens both files for `setup`'s direction and sets the stream
// capacities; also sets state.mode. False when either cannot be opened
// (whatever was opened is then closed again).
bool open_conversion(RunState& state, const ConversionSetup& setup, const char* input_path,
                     const char* output_path);

// Closes both streams, the input first; true when both closes succeeded.
bool close_conversion(RunState& state);

struct ConversionResult {
    bool opened = false;
    bool closed = false;
    std::uint64_t count = 0;  // what convert_input returned
};

// open_conversion, convert_input with setup.kernel, close_conversion.
ConversionResult convert_files(RunState& state, const ConversionSetup& setup,
                               const char* input_path, const char* output_path);

// Whether kernels_run_here lists the per-value path too: leave it out where
// the per-value path is what the kernels are compared with.
enum class PerValuePath { listed, left_out };

// The one list of ways a test converts: the per-value path (null) first,
// then each kernel of bulk_kernels this CPU runs. The fuzz targets and the
// tests of whole runs convert once with each.
std::vector<const BulkKernel*> kernels_run_here(PerValuePath per_value = PerValuePath::listed);

// The kernel's name; per_value_path_name for null.
std::string_view kernel_name(const BulkKernel* kernel);

// The same with every kernel of bulk_kernels, whether this CPU runs it or
// not: the conversion tests are instantiated for each, and skip those this
// CPU does not run, saying why (skipped_kernel), so that a machine without
// a kernel shows which of its tests did not run rather than leaving them
// out unseen.
std::vector<const BulkKernel*> kernels_listed(PerValuePath per_value = PerValuePath::listed);

// Why the tests of `kernel` cannot run here; empty where this CPU runs it,
// and for the per-value path (null).
std::string skipped_kernel(const BulkKernel* kernel);

}  // namespace quadrix::test
