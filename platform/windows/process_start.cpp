#include "platform/process_start.h"

#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace quadrix {

// A standard handle that the parent left out is put on the NUL device, so
// that console text and typed answers have a place of their own.
void open_standard_descriptors() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            continue;
        }
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE null =
            ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherited, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE || !::SetStdHandle(which, null)) {
            std::_Exit(1);
        }
    }
}

}  // namespace quadrix
