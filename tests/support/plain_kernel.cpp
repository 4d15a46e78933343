#include "support/plain_kernel.h"

#include "engine/kernel_portable.h"

namespace quadrix::test {
namespace {

template <class Shape>
DecodeRun decode_run_uncounted(const unsigned char* in, std::size_t length, std::size_t max_groups,
                               bool stop_at_26, unsigned char* out, std::size_t room) {
    StepCounts counts;
    return decode_run_plain<Shape>(counts, in, length, max_groups, stop_at_26, out, room);
}

template <class Shape>
BulkKernel stand_in(const char* name) {
    return {name, runs_everywhere, portable_kernel.encode_lines, encode_groups_portable,
            decode_run_uncounted<Shape>};
}

}  // namespace

std::vector<const BulkKernel*> stand_in_kernels() {
    static const BulkKernel kernels[] = {stand_in<Blocks64>("plain64"),
                                         stand_in<Blocks32>("plain32"),
                                         stand_in<Blocks16>("plain16")};
    return {&kernels[0], &kernels[1], &kernels[2]};
}

}  // namespace quadrix::test
