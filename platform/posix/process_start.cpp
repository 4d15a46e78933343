#include "platform/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quadrix {

void open_standard_descriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // open gives the lowest free number, which is this one: the ones
        // below it are open by now.
        const int null = ::open("/dev/null", O_RDWR);
        if (null != descriptor) {
            // Without a stand-in a file could become the console: stop
            // before anything is opened or written.
            std::_Exit(1);
        }
    }
}

}  // namespace quadrix
