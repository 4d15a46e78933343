#include "platform/process_exit.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/stream.h"

namespace quadrix {

void end_process(int status) {
    close_all_streams();
    console_give_back_input();
    // A run that ends before its files are checked against standard output
    // (help and licence pages, option errors, a name too long) opens none:
    // what it held goes out.
    console_end_hold();
    console_flush();
    std::_Exit(status);
}

}  // namespace quadrix
