// What both hosts' child processes share: reading their output up to a
// point, on top of each host's read_some.
#include <algorithm>

#include "support/child_process.h"

namespace quadrix::test {

bool read_until_returns(Child& child, int count) {
    while (std::count(child.seen.begin(), child.seen.end(), '\r') < count) {
        if (!read_some(child)) {
            return false;
        }
    }
    return true;
}

}  // namespace quadrix::test
