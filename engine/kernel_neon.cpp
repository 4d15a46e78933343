#include "engine/kernel_registry.h"

namespace quadrix {
namespace {

bool runs_nowhere() {
    return false;
}

}  // namespace

// Not built for this CPU family: listed, but never run.
const BulkKernel neon_kernel = {"neon", runs_nowhere, nullptr, nullptr, nullptr};

}  // namespace quadrix
