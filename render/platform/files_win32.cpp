// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/files.h"

#include "platform/text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwctype>
#include <random>
#include <string_view>

namespace platform {
namespace {

// Every handle here lets others read, write and delete: a file being written
// can be removed by the interrupt handler while a worker still holds it, and
// an input can be replaced while it is open (rendering a file onto itself).
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Wraps a handle in a C runtime descriptor and takes it over in either case: closing the
// descriptor closes the handle, and when no descriptor can be made the handle is closed here. An
// invalid handle comes back as -1, so callers pass CreateFileW()'s result unchecked. Binary mode
// keeps "\n" and Ctrl-Z bytes as they are.
int descriptor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// The handle still belongs to the descriptor and must not be closed on its own.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool is_null_device(const std::filesystem::path& path) {
    std::wstring name = path.native();
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    // The whole path is compared, so `nul` and `\\.\nul` match but `C:\out\NUL` does not.
    return name == L"NUL" || name == L"NUL:" || name == L"\\\\.\\NUL";
}

}  // namespace

int open_for_reading(const std::filesystem::path& path) {
    return descriptor(
        CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        _O_RDONLY);
}

int duplicate_standard_input() {
    // Set before duplicating, so that the copy is binary too.
    _setmode(0, _O_BINARY);
    return _dup(0);
}

int standard_output() {
    _setmode(1, _O_BINARY);
    return 1;
}

// A pipe, the console and the NUL device report other types.
bool is_regular_file(int fd) { return GetFileType(handle_of(fd)) == FILE_TYPE_DISK; }

// _read() works at the descriptor's position, so this seeks there and back. The position is shared
// for that time: two threads must not use one descriptor at once.
std::int64_t read_at(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    const std::int64_t position = _lseeki64(fd, 0, SEEK_CUR);
    if (position < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const std::int64_t got = _read(fd, buffer, static_cast<unsigned>(size));
    // Put back after a failed read as well, as callers count on an unmoved position.
    _lseeki64(fd, position, SEEK_SET);
    return got;
}

std::int64_t read_some(int fd, void* buffer, std::size_t size) {
    // _read() takes at most INT_MAX bytes a call, so larger amounts have to be asked for in
    // pieces.
    return _read(fd, buffer, static_cast<unsigned>(size));
}

std::int64_t write_some(int fd, const void* buffer, std::size_t size) {
    // The same limit holds here, and fewer bytes may be written than asked; the caller sends the
    // rest.
    return _write(fd, buffer, static_cast<unsigned>(size));
}

bool rewind(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }

bool seek_to(int fd, std::int64_t offset) { return _lseeki64(fd, offset, SEEK_SET) == offset; }
int close_file(int fd) { return _close(fd); }

int create_temporary(const std::filesystem::path& folder, const std::string& stem, std::filesystem::path& created) {
    // One generator per thread needs no lock, and the thread's id helps to keep the seeds apart.
    static thread_local std::mt19937_64 random{std::random_device{}() ^ GetCurrentThreadId()};
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string ending(6, 'x');
        // The size less the terminating zero is 36, so six characters give 36^6, about 2.2
        // billion, endings.
        for (char& c : ending) c = LETTERS[random() % (sizeof(LETTERS) - 1)];
        const std::filesystem::path name = folder / path_from_utf8(stem + ending);
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CREATE_NEW fails on a name already there, so two programs cannot get the same file. Only
        // that failure is worth another name; others pass through descriptor() as -1.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        const int fd = descriptor(handle, _O_RDWR);
        if (fd >= 0) created = name;
        return fd;
    }
    return -1;
}

int create_anonymous_temporary() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Two calls in one process within the same tick build the same name; while the first file
        // is open, the second call finds attempt 0 taken and goes on to 1.
        const std::filesystem::path name =
            folder / (L"tarnwick-input-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt));
        // Does the work of unlink() on POSIX: the system removes the file when its last handle
        // closes, even if the program is ended early.
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        return descriptor(handle, _O_RDWR);
    }
    return -1;
}

// The flush needs a handle with write access, which create_temporary() asks for.
bool finish_file(int fd, const std::filesystem::path&) { return FlushFileBuffers(handle_of(fd)) != 0; }

std::uint64_t other_names(const std::filesystem::path& target) {
    // Asking for the attributes alone works even while another program holds the file without
    // sharing it.
    const HANDLE handle = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    // The count includes this name: 3 links give 2. A failed query gives 0, as for no other names.
    return known && information.nNumberOfLinks > 1 ? information.nNumberOfLinks - 1 : 0;
}

std::string refusal_to_replace(const std::filesystem::path& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // Nothing there means nothing to refuse; a folder is left for the replacement itself to fail
    // on.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "is read-only; not replaced (clear its read-only attribute)";
    // Another program holding it open without letting it be deleted keeps it
    // from being replaced; asked now, before any work.
    const HANDLE handle =
        CreateFileW(target.c_str(), DELETE, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Only a sharing violation shows that someone holds the file; other failures are left for
        // replace_file() to report.
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            return "is open in another program; not replaced (close it there)";
        return {};
    }
    // The open was the whole test: asking for DELETE access removes nothing by itself.
    CloseHandle(handle);
    return {};
}

std::string replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    // Kept now, as the calls below set the last error anew.
    DWORD code = GetLastError();
    // A target open with leave to delete it (the input, rendered onto itself)
    // cannot be renamed over, but can be replaced.
    if (code == ERROR_ACCESS_DENIED &&
        ReplaceFileW(std::filesystem::absolute(target).c_str(), std::filesystem::absolute(temporary).c_str(), nullptr,
                     REPLACEFILE_WRITE_THROUGH | REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                     nullptr, nullptr))
        return {};
    // Still access denied here means that ReplaceFileW() was tried and failed, so the last error
    // is now its own.
    if (code == ERROR_ACCESS_DENIED) code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION) {
        // Looks for a cause the user can act on before falling back to the system's text.
        std::string refusal = refusal_to_replace(target);
        if (!refusal.empty()) return refusal;
    }
    // refusal_to_replace() makes system calls of its own, so the code is put back for
    // last_error_text() to read.
    SetLastError(code);
    return "cannot replace it: " + last_error_text();
}

// Works on a file still open here, as the handles above share deletion; the name may then linger
// until the last one closes.
void remove_file(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

StreamKind stream_kind(const std::filesystem::path& path) {
    // The NUL device is the one stream known here; other paths, a named pipe's too, give `none`.
    return is_null_device(path) ? StreamKind::device : StreamKind::none;
}

bool names_standard_output(const std::filesystem::path&) { return false; }

int open_stream(const std::filesystem::path& path, StreamKind, std::string& error) {
    // OPEN_EXISTING creates and truncates nothing, so the kind makes no difference.
    const int fd = descriptor(
        CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        _O_WRONLY);
    if (fd < 0) error = "cannot open it: " + last_error_text();
    return fd;
}

}  // namespace platform
