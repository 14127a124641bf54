// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// OutputFile: where one render's bytes go. A regular file (or a link to one)
// is written in full before anyone sees it: the data goes to a temporary file
// beside the target, which replaces the target in one rename only once it is
// complete; until then the target (the input itself, when a file is rendered
// onto itself) is untouched, and a failed or interrupted render leaves nothing
// behind. A link stays a link; the file it points to is replaced.
//
// A stream is written in place, in order, as cat would: "-" (standard
// output), an existing character device or FIFO (opened, never created or
// replaced), or a Unix socket (connected to); on Windows "-" or NUL. Nothing
// else is ever replaced or removed. On Windows a read-only target, or one
// open in another program, is refused before anything is written.
#pragma once

#include <filesystem>
#include <string>

// The path names standard input or output.
[[nodiscard]] bool is_standard_stream(const std::filesystem::path& path);
// "-", or another name of what standard output is (/dev/stdout, /dev/fd/1).
[[nodiscard]] bool is_standard_output(const std::filesystem::path& path);
// "-", or an existing character device, FIFO or socket (through links).
[[nodiscard]] bool is_stream_target(const std::filesystem::path& path);
// "standard input"/"standard output" for "-", else the path: for messages
// (control characters quoted, as terminal_text() does).
[[nodiscard]] std::string shown_path(const std::filesystem::path& path, bool input);
// Something other than a stream is there, a link that leads nowhere included
// (--no-clobber leaves it alone).
[[nodiscard]] bool is_existing_file(const std::filesystem::path& path);

class OutputFile {
public:
    // Creates the temporary file or opens the stream; throws FileError naming
    // the target, also when the target is a file its user may not write
    // ("is write-protected", as cp and sox refuse it).
    explicit OutputFile(const std::filesystem::path& target);
    // Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }
    // Written in order only: no seeking back, no temporary file.
    [[nodiscard]] bool streaming() const noexcept { return streaming_; }
    // The file being written, to read back before commit(); empty for a stream.
    [[nodiscard]] const std::filesystem::path& written_path() const noexcept { return temporary_; }
    // A regular file: flushes the data to disk and renames the file over the
    // target, with the target's permissions if it existed. A stream: closes
    // it. Throws FileError.
    void commit();

    // On SIGINT, SIGTERM or SIGHUP (on Windows Ctrl-C, Ctrl-Break or the
    // console closing) every pending temporary file (one per thread writing)
    // is removed, one line says what was kept, and the program ends as the
    // interrupt would have ended it.
    static void remove_on_interrupt();

private:
    std::string shown_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int slot_ = -1;  // in interrupted_files
    bool streaming_ = false;
    bool owned_ = true;
};
