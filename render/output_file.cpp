#include "output_file.h"

#include "render_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// The temporary file to remove if a signal ends the program; written only
// while no signal handler can be reading it half-way (the flag is cleared first).
char pending_path[4096];
volatile std::sig_atomic_t pending = 0;

void remove_pending(int signal) {
    if (pending) unlink(pending_path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void set_pending(const std::filesystem::path& path) {
    pending = 0;
    const std::string text = path.string();
    if (text.size() >= sizeof(pending_path)) return;
    std::memcpy(pending_path, text.c_str(), text.size() + 1);
    pending = 1;
}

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
    fd_ = mkstemp(name.data());
    if (fd_ < 0) throw FileError(shown_.string() + ": " + cause("cannot create a file beside it"));
    temporary_ = name;
    set_pending(temporary_);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) {
        pending = 0;
        unlink(temporary_.c_str());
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
    pending = 0;
    temporary_.clear();
}

void OutputFile::remove_on_interrupt() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, remove_pending);
}
