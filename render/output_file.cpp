#include "output_file.h"

#include "interrupted_files.h"
#include "render_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string cause(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& target) : shown_(target), target_(target) {
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const auto resolved = std::filesystem::weakly_canonical(target, error);
        if (!error) target_ = resolved;
    }
    if (std::filesystem::is_directory(target_, error))
        throw FileError(shown_.string() + ": is a folder; name an output file or use --output-dir");
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    std::string name = (folder / ("." + target_.filename().string() + ".tarnwick-XXXXXX")).string();
    // The slot first: a signal from here on removes the file once it exists.
    slot_ = interrupted_files::claim();
    if (slot_ < 0) throw FileError(shown_.string() + ": not written (the program is ending)");
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        interrupted_files::release(slot_);
        throw FileError(shown_.string() + ": " + cause("cannot create a file beside it"));
    }
    temporary_ = name;
    interrupted_files::arm(slot_, temporary_.c_str());
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        interrupted_files::release(slot_);
    }
}

void OutputFile::commit() {
    struct stat existing {};
    const mode_t mode = stat(target_.c_str(), &existing) == 0 ? existing.st_mode & 07777 : new_file_mode();
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) throw FileError(shown_.string() + ": " + cause("write error"));
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw FileError(shown_.string() + ": " + cause("write error"));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw FileError(shown_.string() + ": " + cause("cannot replace it"));
    interrupted_files::release(slot_);
    temporary_.clear();
}

void OutputFile::remove_on_interrupt() { interrupted_files::remove_on_interrupt(); }
