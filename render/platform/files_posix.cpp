// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/files.h"

#include "platform/text.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Carries the file work out with POSIX calls on plain descriptors. An output is made by
// create_temporary(), given its owner, permissions and a sync by finish_file(), and renamed over
// the target by replace_file(), so it has to lie on the target's file system. Streams go another
// way: stream_kind() classifies the path, and open_stream() opens it or connects to it. The umask
// can only be read by setting it, so new_file_mode() puts it back at once; a mask of 022 gives
// 0644.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int open_for_reading(const std::filesystem::path& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
int duplicate_standard_input() { return dup(STDIN_FILENO); }
int standard_output() { return STDOUT_FILENO; }

bool is_regular_file(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

std::int64_t read_at(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    return pread(fd, buffer, size, static_cast<off_t>(offset));
}

// A signal that arrives before any byte is read ends the call with EINTR, and it is repeated.
// Fewer bytes than asked for is a normal result; 0 is the end of the input.
std::int64_t read_some(int fd, void* buffer, std::size_t size) {
    ssize_t got;
    while ((got = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    return got;
}

// Repeated only when nothing was written. A partial write returns its count, and the caller has to
// send the rest.
std::int64_t write_some(int fd, const void* buffer, std::size_t size) {
    ssize_t put;
    while ((put = ::write(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    return put;
}

// lseek() returns the new position, so 0 is success; a pipe cannot seek and gives false.
bool rewind(int fd) { return lseek(fd, 0, SEEK_SET) == 0; }

bool seek_to(int fd, std::int64_t offset) { return lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset; }
int close_file(int fd) { return close(fd); }

int create_temporary(const std::filesystem::path& folder, const std::string& stem, std::filesystem::path& created) {
    std::string name = (folder / (stem + "XXXXXX")).string();
    // mkstemp() overwrites the six X in place, so it needs a writable buffer, and the name is
    // known only afterwards. The file starts with mode 0600 until finish_file() sets another.
    const int fd = mkstemp(name.data());
    if (fd >= 0) created = name;
    return fd;
}

int create_anonymous_temporary() {
    std::filesystem::path name;
    const int fd = create_temporary(std::filesystem::temp_directory_path(), "tarnwick-input-", name);
    // The name goes at once; the open descriptor keeps the data until it is closed.
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

bool finish_file(int fd, const std::filesystem::path& target) {
    struct stat existing {};
    // No target to copy from, so the temporary's narrow mode is replaced by what a newly created
    // file would get.
    if (stat(target.c_str(), &existing) != 0) return fchmod(fd, new_file_mode()) == 0 && fsync(fd) == 0;
    // As cp and sox keep them, writing in place. Refused to a user who may
    // not give the file away: the group alone then, else the file is theirs.
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    return fchmod(fd, existing.st_mode & 07777) == 0 && fsync(fd) == 0;
}

std::uint64_t other_names(const std::filesystem::path& target) {
    struct stat existing {};
    // The link count includes the target itself: 3 links give 2 other names. A symbolic link is
    // followed, so the names are those of the file it leads to.
    return stat(target.c_str(), &existing) == 0 && existing.st_nlink > 1 ? existing.st_nlink - 1 : 0;
}

std::string refusal_to_replace(const std::filesystem::path& target) {
    // The rename would replace it all the same; the file's mode says it is not to be.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return "is write-protected; not replaced";
    // A missing target, or an error other than EACCES, ends here too and is left for the rename to
    // report.
    return {};
}

std::string replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    // Within one file system the rename is atomic: others see the old file or the new one. Across
    // two it fails, and both files stay.
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return {};
    return std::string("cannot replace it: ") + std::strerror(errno);
}

void remove_file(const std::filesystem::path& path) noexcept { unlink(path.c_str()); }

StreamKind stream_kind(const std::filesystem::path& path) {
    struct stat status {};
    // `none` also covers a path that stat() cannot reach, so it does not mean that a file is
    // there.
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return StreamKind::none;
    if (S_ISCHR(status.st_mode)) return StreamKind::device;
    if (S_ISFIFO(status.st_mode)) return StreamKind::fifo;
    if (S_ISSOCK(status.st_mode)) return StreamKind::socket;
    return StreamKind::other;
}

bool names_standard_output(const std::filesystem::path& path) {
    struct stat named {};
    struct stat output {};
    // Device and inode together identify a file, so this also holds for a regular file that
    // standard output is redirected into.
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 && named.st_dev == output.st_dev &&
           named.st_ino == output.st_ino;
}

int open_stream(const std::filesystem::path& path, StreamKind kind, std::string& error) {
    if (kind == StreamKind::socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        // The terminating zero needs a place too, hence >=: with the 108 bytes Linux has here, the
        // longest path is 107.
        if (text.size() >= sizeof(address.sun_path)) {
            error = "a socket whose path is too long to connect to";
            return -1;
        }
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            // The cause is taken before close(), which may change errno.
            error = std::string("cannot connect to the socket: ") + std::strerror(errno);
            if (fd >= 0) close(fd);
            return -1;
        }
        return fd;
    }
    // Stops `none` and `other` (a block device, say) before they are opened. A FIFO that passes
    // may still wait in open() until a reader opens it.
    if (kind != StreamKind::device && kind != StreamKind::fifo) {
        error = "neither a file, a character device, a FIFO nor a socket; not written";
        return -1;
    }
    // Opened as it is, never created or truncated: a device or FIFO stays what it is.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) error = std::string("cannot open it: ") + std::strerror(errno);
    return fd;
}

}  // namespace platform
