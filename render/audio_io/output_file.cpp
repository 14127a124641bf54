// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/output_file.h"

#include "audio_io/interrupted_files.h"
#include "cli/terminal_text.h"
#include "platform/files.h"
#include "platform/text.h"
#include "render_error.h"

#include <string>

namespace {

// Opens the destination of a render and, for ordinary files, lets the finished result appear under
// its name only at commit(). The constructor borrows standard output, opens another stream
// directly, or creates a temporary file beside the target under a slot of interrupted_files.
// Destroying the object without a commit removes that temporary file; a non-empty temporary_ is
// the sign that one is still there. cause() reads the last system error, so it must run right
// after the call that failed.
std::string cause(const char* what) { return std::string(what) + ": " + platform::last_error_text(); }

}  // namespace

bool is_standard_stream(const std::filesystem::path& path) { return path == "-"; }

// Kind other is not a stream here, yet the constructor hands every kind but none to open_stream.
bool is_stream_target(const std::filesystem::path& path) {
    const platform::StreamKind kind = platform::stream_kind(path);
    return is_standard_stream(path) || (kind != platform::StreamKind::none && kind != platform::StreamKind::other);
}

bool is_standard_output(const std::filesystem::path& path) {
    return is_standard_stream(path) || platform::names_standard_output(path);
}

std::string shown_path(const std::filesystem::path& path, bool input) {
    if (is_standard_stream(path)) return input ? "standard input" : "standard output";
    return terminal_text(path.string());
}

bool is_existing_file(const std::filesystem::path& path) {
    // A link that leads nowhere is there too: the rename would replace it.
    std::error_code error;
    return !is_stream_target(path) && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

OutputFile::OutputFile(const std::filesystem::path& target) : shown_(shown_path(target, false)), target_(target) {
    if (is_standard_stream(target)) {
        fd_ = platform::standard_output();
        // Keeps commit() and the destructor from closing the process's standard output.
        owned_ = false;
        streaming_ = true;
        return;
    }
    if (const platform::StreamKind kind = platform::stream_kind(target); kind != platform::StreamKind::none) {
        streaming_ = true;
        std::string error;
        fd_ = platform::open_stream(target, kind, error);
        if (fd_ < 0) throw FileError(shown_ + ": " + error);
        return;
    }
    std::error_code error;
    // The link is resolved so that the final rename replaces the file it leads to and not the link
    // itself. If resolving fails, the name stays as given.
    if (std::filesystem::is_symlink(target, error)) {
        const auto resolved = std::filesystem::weakly_canonical(target, error);
        if (!error) target_ = resolved;
    }
    if (std::filesystem::is_directory(target_, error))
        throw FileError(shown_ + ": is a folder; name an output file or use --output-dir");
    if (const std::string refusal = platform::refusal_to_replace(target_); !refusal.empty())
        throw FileError(shown_ + ": " + refusal);
    // A bare "out.wav" has no parent path, so the current folder is used. Staying in the target's
    // folder lets the rename work within one file system.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // Appended, not `"." + name`: GCC 12 at -O3 warns (-Wrestrict) on that operator.
    std::string hidden = ".";
    // For "out.wav" the temporary name begins ".out.wav.tarnwick-".
    hidden += target_.filename().string();
    hidden += ".tarnwick-";
    // The slot first: a signal from here on removes the file once it exists.
    slot_ = interrupted_files::claim();
    if (slot_ < 0) throw FileError(shown_ + ": not written (the program is ending)");
    fd_ = platform::create_temporary(folder, hidden, temporary_);
    if (fd_ < 0) {
        // The destructor does not run when a constructor throws, so the slot is given back here.
        interrupted_files::release(slot_);
        throw FileError(shown_ + ": " + cause("cannot create a file beside it"));
    }
    interrupted_files::arm(slot_, temporary_.string().c_str());
}

OutputFile::~OutputFile() {
    // Closed before removal, because some systems refuse to remove an open file.
    if (fd_ >= 0 && owned_) platform::close_file(fd_);
    if (!temporary_.empty()) {
        platform::remove_file(temporary_);
        interrupted_files::release(slot_);
    }
}

void OutputFile::commit() {
    if (streaming_) {
        const int fd = fd_;
        // Cleared before the close, so that the destructor cannot close the descriptor a second
        // time if this throws.
        fd_ = -1;
        if (owned_ && platform::close_file(fd) != 0) throw FileError(shown_ + ": " + cause("write error"));
        return;
    }
    if (!platform::finish_file(fd_, target_)) throw FileError(shown_ + ": " + cause("write error"));
    const int fd = fd_;
    fd_ = -1;
    if (platform::close_file(fd) != 0) throw FileError(shown_ + ": " + cause("write error"));
    // temporary_ stays set until the rename has worked, so a failure at any earlier step leaves
    // the removal to the destructor.
    if (const std::string failure = platform::replace_file(temporary_, target_); !failure.empty())
        throw FileError(shown_ + ": " + failure);
    interrupted_files::release(slot_);
    interrupted_files::file_kept();
    temporary_.clear();
}

void OutputFile::remove_on_interrupt() { interrupted_files::remove_on_interrupt(); }
