// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "output_file.h"

#include "interrupted_files.h"
#include "render_error.h"
#include "terminal_text.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Sorts an output path into a stream or a regular file and opens a descriptor for it. Streams are
// written directly, so commit() has nothing to rename for them. For a regular file the constructor
// claims an interrupt slot, creates a hidden temporary file and arms the slot with its path;
// commit() must follow the last write, or the destructor deletes the data.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string cause(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool is_stream_mode(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

}  // namespace

bool is_standard_stream(const std::filesystem::path& path) { return path == "-"; }

bool is_stream_target(const std::filesystem::path& path) {
    struct stat status {};
    return is_standard_stream(path) || (stat(path.c_str(), &status) == 0 && is_stream_mode(status.st_mode));
}

// Compares device and inode, not names, so the path of a file that standard output is redirected
// to counts as well.
bool is_standard_output(const std::filesystem::path& path) {
    struct stat named {};
    struct stat output {};
    return is_standard_stream(path) || (stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
                                        named.st_dev == output.st_dev && named.st_ino == output.st_ino);
}

std::string shown_path(const std::filesystem::path& path, bool input) {
    if (is_standard_stream(path)) return input ? "standard input" : "standard output";
    return terminal_text(path.string());
}

bool is_existing_file(const std::filesystem::path& path) {
    struct stat status {};
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return !is_stream_target(path) && lstat(path.c_str(), &status) == 0;
}

OutputFile::OutputFile(const std::filesystem::path& target) : shown_(shown_path(target, false)), target_(target) {
    if (is_standard_stream(target)) {
        fd_ = STDOUT_FILENO;
        owned_ = false;
        streaming_ = true;
        return;
    }
    struct stat status {};
    // stat follows links, so a link to a FIFO or device is streamed too. A missing target fails
    // stat and is treated as a new file; a folder is left for its own message below.
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        open_stream(target, status.st_mode);
        return;
    }
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const auto resolved = std::filesystem::weakly_canonical(target, error);
        if (!error) target_ = resolved;
    }
    if (std::filesystem::is_directory(target_, error))
        throw FileError(shown_ + ": is a folder; name an output file or use --output-dir");
    // The rename would replace it all the same; the file's mode says it is not to be.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        throw FileError(shown_ + ": is write-protected; not replaced");
    // A bare name such as out.wav has no parent path, hence the ".". Staying in the target's
    // folder lets rename work, as it cannot cross file systems.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // Appended, not `"." + name`: GCC 12 at -O3 warns (-Wrestrict) on that operator.
    std::string hidden = ".";
    hidden += target_.filename().string();
    hidden += ".tarnwick-XXXXXX";
    std::string name = (folder / hidden).string();
    // The slot first: a signal from here on removes the file once it exists.
    slot_ = interrupted_files::claim();
    if (slot_ < 0) throw FileError(shown_ + ": not written (the program is ending)");
    // Replaces the six X's in name with the characters it chose, so the path is known only
    // afterwards.
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        // Released by hand, since the destructor does not run when the constructor throws.
        interrupted_files::release(slot_);
        throw FileError(shown_ + ": " + cause("cannot create a file beside it"));
    }
    // Set only once the file exists: a non-empty temporary_ is what makes the destructor unlink it
    // and release the slot.
    temporary_ = name;
    interrupted_files::arm(slot_, temporary_.c_str());
}

void OutputFile::open_stream(const std::filesystem::path& path, unsigned mode) {
    streaming_ = true;
    if (S_ISSOCK(mode)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        // An equal length is refused too, because the copy below adds the terminating null: a
        // 108-byte sun_path takes 107 characters.
        if (text.size() >= sizeof(address.sun_path))
            throw FileError(shown_ + ": a socket whose path is too long to connect to");
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            throw FileError(shown_ + ": " + cause("cannot connect to the socket"));
        return;
    }
    if (!S_ISCHR(mode) && !S_ISFIFO(mode))
        throw FileError(shown_ + ": neither a file, a character device, a FIFO nor a socket; not written");
    // Opened as it is, never created or truncated: a device or FIFO stays what it is.
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw FileError(shown_ + ": " + cause("cannot open it"));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && owned_) close(fd_);
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        interrupted_files::release(slot_);
    }
}

void OutputFile::commit() {
    if (streaming_) {
        const int fd = fd_;
        // Cleared before the result of close is known, so the destructor cannot close the same
        // number again after a failure.
        fd_ = -1;
        if (owned_ && close(fd) != 0) throw FileError(shown_ + ": " + cause("write error"));
        return;
    }
    struct stat existing {};
    // mkstemp creates the file readable by its owner alone, so the mode must be set: the old
    // file's, or for a new one 0666 less the umask, 0644 with a umask of 022.
    const mode_t mode = stat(target_.c_str(), &existing) == 0 ? existing.st_mode & 07777 : new_file_mode();
    // fsync precedes the rename, so the target's name does not come to stand for data that has not
    // reached the disk.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) throw FileError(shown_ + ": " + cause("write error"));
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw FileError(shown_ + ": " + cause("write error"));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw FileError(shown_ + ": " + cause("cannot replace it"));
    interrupted_files::release(slot_);
    interrupted_files::file_kept();
    // Tells the destructor there is nothing left to remove; a throw above leaves the path set, and
    // the temporary file is deleted.
    temporary_.clear();
}

void OutputFile::remove_on_interrupt() { interrupted_files::remove_on_interrupt(); }
