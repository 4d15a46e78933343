#include <windows.h>

#include "platform/console.h"
#include "platform/stream_host.h"
#include "platform/windows/file_write.h"
#include "platform/windows/unicode.h"

namespace quadrix {
namespace {

// Others may read and write a file while it is open here, as with the
// runtime's fopen.
constexpr DWORD shared_access = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The name being opened, as Windows takes it. One name is opened at a time.
wchar_t wide_name[wide_path_size];

// A file's identity: the volume it is on and its index there. Every name and
// hard link that leads to the file gives the same pair, whatever its
// spelling: letter case, "." and ".." steps, either slash.
struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};

bool identify(HANDLE file, FileIdentity& identity, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        return false;
    }
    identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes != nullptr) {
        *attributes = info.dwFileAttributes;
    }
    return true;
}

// Only a file on disk keeps its data: NUL, a console or a pipe named twice
// can be read and written at once without loss.
bool is_same_file(HANDLE file, HANDLE other) {
    FileIdentity mine;
    FileIdentity theirs;
    return other != nullptr && other != INVALID_HANDLE_VALUE &&
           ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileType(other) == FILE_TYPE_DISK &&
           identify(file, mine) && identify(other, theirs) && mine.volume == theirs.volume &&
           mine.index_high == theirs.index_high && mine.index_low == theirs.index_low;
}

HANDLE handle_of(const Stream* other) {
    return other != nullptr ? other->file : nullptr;
}

HANDLE standard_output() {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

// True when `name` (UTF-16) already leads to the file open as `other`. The
// name is opened for its attributes only, so nothing is created, changed or
// locked.
bool names_file_of(const wchar_t* name, HANDLE other) {
    if (other == nullptr || other == INVALID_HANDLE_VALUE) {
        return false;
    }
    const HANDLE file = ::CreateFileW(name, 0, shared_access | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = is_same_file(file, other);
    ::CloseHandle(file);
    return same;
}

// A name that is not valid UTF-8 leads to no file.
bool names_file_of(const char* name, HANDLE other) {
    return name_to_wide(name, wide_name, wide_path_size) && names_file_of(wide_name, other);
}

// Standard input's own file on disk, opened by its name, would be read
// from its start; a duplicate of the standard handle shares its position
// instead, so the run reads on just after the answers the console took.
// Elsewhere `file` itself.
HANDLE read_on_standard_input(HANDLE file) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE shared = nullptr;
    if (!is_same_file(file, input) ||
        !::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &shared, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return file;
    }
    ::CloseHandle(file);
    return shared;
}

}  // namespace

bool standard_output_is_named(const char* name) {
    return names_file_of(name, standard_output());
}

bool standard_error_is_named(const char* name) {
    return names_file_of(name, ::GetStdHandle(STD_ERROR_HANDLE));
}

// Windows has no name for a standard handle: CON and CONOUT$ are the
// console, and a pipe's name (\\.\pipe\...) opens an instance of its own,
// never the one standard output holds.
bool standard_output_pipe_is_named(const char*) {
    return false;
}

bool standard_error_pipe_is_named(const char*) {
    return false;
}

// Names are UTF-8 inside the program and are opened by their UTF-16 form: a
// name that is not valid UTF-8 is the name of no file.
OpenOutcome open_file_for_reading(const char* name, FileHandle& file_handle) {
    if (!name_to_wide(name, wide_name, wide_path_size)) {
        return OpenOutcome::failed;
    }
    const HANDLE file =
        ::CreateFileW(wide_name, GENERIC_READ, shared_access, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return OpenOutcome::failed;
    }
    // A folder is no input (it can be opened where backup rights allow it).
    FileIdentity identity;
    DWORD attributes = 0;
    if (::GetFileType(file) == FILE_TYPE_DISK && identify(file, identity, &attributes) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        return OpenOutcome::failed;
    }
    if (is_same_file(file, standard_output())) {
        ::CloseHandle(file);
        return OpenOutcome::console_file;
    }
    file_handle = read_on_standard_input(file);
    return OpenOutcome::opened;
}

// The output is tested against the file kept apart before it is opened for
// writing, and again once it is open (the name might have been given to
// another file in between). It is opened without emptying it, so a file that
// turns out to be the one kept apart is left as it was; a file on disk is
// emptied only after both tests.
OpenOutcome open_file_for_writing(const char* name, const Stream* keep_apart,
                                  FileHandle& file_handle) {
    if (!name_to_wide(name, wide_name, wide_path_size)) {
        return OpenOutcome::failed;
    }
    if (names_file_of(wide_name, handle_of(keep_apart))) {
        return OpenOutcome::same_file;
    }
    if (names_file_of(wide_name, standard_output())) {
        return OpenOutcome::console_file;
    }
    const HANDLE file = ::CreateFileW(wide_name, GENERIC_WRITE, shared_access, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return OpenOutcome::failed;
    }
    const OpenOutcome refused = is_same_file(file, handle_of(keep_apart)) ? OpenOutcome::same_file
                                : is_same_file(file, standard_output()) ? OpenOutcome::console_file
                                                                        : OpenOutcome::opened;
    if (refused != OpenOutcome::opened) {
        ::CloseHandle(file);
        return refused;
    }
    // Windows refuses to write a read-only file; so does the program where
    // the host would let it (wine run by root does).
    FileIdentity identity;
    DWORD attributes = 0;
    const bool on_disk = ::GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (on_disk &&
        (!identify(file, identity, &attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
         (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && !::SetEndOfFile(file)))) {
        ::CloseHandle(file);
        return OpenOutcome::failed;
    }
    file_handle = file;
    return OpenOutcome::opened;
}

long long read_file_bytes(FileHandle file, unsigned char* buffer, std::size_t capacity) {
    DWORD got = 0;
    if (::ReadFile(file, buffer, static_cast<DWORD>(capacity), &got, nullptr)) {
        return got;
    }
    // A pipe whose writer has gone ends the data like the end of a file.
    const DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool write_file_bytes(FileHandle file, const unsigned char* bytes, std::size_t count, bool text) {
    return write_to_handle(file, bytes, count, text);
}

bool close_file(FileHandle file) {
    return ::CloseHandle(file) != 0;
}

// A file on disk never keeps a read waiting; a pipe does when it holds
// nothing yet, and a console may.
void flush_console_before_waiting(FileHandle file) {
    if (!console_holds_output()) {
        return;
    }
    DWORD ready = 0;
    const DWORD type = ::GetFileType(file);
    if (type == FILE_TYPE_CHAR ||
        (type == FILE_TYPE_PIPE &&
         (!::PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr) || ready == 0))) {
        console_flush();
    }
}

}  // namespace quadrix
