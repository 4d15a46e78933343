#include <windows.h>

#include <cstring>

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

// A file's identity: the serial number of the volume it is on and its id
// there. Every name and hard link that leads to the file gives the same
// pair, whatever its spelling: letter case, "." and ".." steps, either slash.
struct FileIdentity {
    ULONGLONG volume = 0;  // 0: not known (wine gives no serial for some handles)
    unsigned char id[sizeof(FILE_ID_128)] = {};
};

// FILE_ID_INFO is the form that holds for every file system (a 128-bit id:
// on ReFS the older 64-bit index is not unique), and it can be read where
// the older call fails, as on the handle wine makes of a host shell's
// redirection, which lacks the right to read attributes. The older call
// stays as the fallback; its index fills the low half of the id, as the
// newer call gives it on NTFS.
bool identify(HANDLE file, FileIdentity& identity) {
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) {
        identity.volume = info.VolumeSerialNumber;
        static_assert(sizeof identity.id == sizeof info.FileId.Identifier);
        std::memcpy(identity.id, info.FileId.Identifier, sizeof identity.id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION older{};
    if (!::GetFileInformationByHandle(file, &older)) {
        return false;
    }
    identity.volume = older.dwVolumeSerialNumber;
    const ULONGLONG index = (ULONGLONG{older.nFileIndexHigh} << 32) | older.nFileIndexLow;
    std::memcpy(identity.id, &index, sizeof index);
    return true;
}

// The older call gives only the low 32 bits of a volume's serial, so only
// those are compared; and an unknown (0) serial on either side leaves the
// ids to decide. Either way a false match costs a message, a miss the file.
bool same_identity(const FileIdentity& mine, const FileIdentity& theirs) {
    constexpr ULONGLONG serial_bits = 0xFFFFFFFF;
    const bool volumes_agree = mine.volume == 0 || theirs.volume == 0 ||
                               (mine.volume & serial_bits) == (theirs.volume & serial_bits);
    return volumes_agree && std::memcmp(mine.id, theirs.id, sizeof mine.id) == 0;
}

bool read_attributes(HANDLE file, DWORD& attributes) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) {
        return false;
    }
    attributes = info.FileAttributes;
    return true;
}

// Only a file on disk keeps its data: NUL, a console or a pipe named twice
// can be read and written at once without loss. `other` is a handle the
// program was given (standard output or error) or its own input; where it
// is on disk but its identity cannot be read, it is taken for `file`.
bool is_same_file(HANDLE file, HANDLE other) {
    if (other == nullptr || other == INVALID_HANDLE_VALUE ||
        ::GetFileType(file) != FILE_TYPE_DISK || ::GetFileType(other) != FILE_TYPE_DISK) {
        return false;
    }
    FileIdentity mine;
    FileIdentity theirs;
    if (!identify(other, theirs)) {
        return true;
    }
    return identify(file, mine) && same_identity(mine, theirs);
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
// Where no answer came from standard input its position is another's, and
// `file` itself reads from the start, as it does elsewhere; so does a
// standard handle that cannot be read (opened to append, say), since no
// answer can come from it.
HANDLE read_on_standard_input(HANDLE file) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE shared = nullptr;
    if (!console_took_input() || !is_same_file(file, input) ||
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
    DWORD attributes = 0;
    if (::GetFileType(file) == FILE_TYPE_DISK && read_attributes(file, attributes) &&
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
    DWORD attributes = 0;
    const bool on_disk = ::GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (on_disk &&
        (!read_attributes(file, attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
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
