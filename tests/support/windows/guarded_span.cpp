// The guard pages through VirtualAlloc and VirtualProtect.
#include "support/guarded_span.h"

#include <windows.h>

#include <cstring>
#include <system_error>

namespace quadrix::test {
namespace {

std::size_t page_size() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

[[noreturn]] void fail(const char* call) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), call);
}

}  // namespace

GuardedSpan::GuardedSpan(std::size_t size, Flush flush, unsigned char fill) : size_(size) {
    const std::size_t page = page_size();
    const std::size_t span_pages = (size + page - 1) / page;
    mapped_ = (span_pages + 2) * page;
    mapping_ = static_cast<unsigned char*>(
        ::VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (mapping_ == nullptr) {
        fail("VirtualAlloc");
    }
    DWORD was = 0;
    if (!::VirtualProtect(mapping_, page, PAGE_NOACCESS, &was) ||
        !::VirtualProtect(mapping_ + mapped_ - page, page, PAGE_NOACCESS, &was)) {
        const DWORD error = ::GetLastError();
        ::VirtualFree(mapping_, 0, MEM_RELEASE);
        ::SetLastError(error);
        fail("VirtualProtect");
    }
    data_ = flush == Flush::start ? mapping_ + page : mapping_ + mapped_ - page - size;
    std::memset(data_, fill, size);
}

GuardedSpan::~GuardedSpan() {
    ::VirtualFree(mapping_, 0, MEM_RELEASE);
}

}  // namespace quadrix::test
