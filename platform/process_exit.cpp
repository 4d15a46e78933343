#include "platform/process_exit.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/stream.h"

namespace quadrix {

void end_process(int status) {
    close_all_streams();
    console_flush();
    std::_Exit(status);
}

}  // namespace quadrix
