#include "engine/char_writer.h"

#include "platform/console.h"

namespace quadrix {

void report_write_failure(const RunState& state) {
    console_print(" ERROR, CANNOT WRITE TO FILE %s\n", state.output_name);
}

}  // namespace quadrix
