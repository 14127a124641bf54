// OutputFile: an output written in full before anyone sees it. The data goes
// to a temporary file beside the target, which replaces the target in one
// rename only once it is complete; until then the target (the input itself,
// when a file is rendered onto itself) is untouched, and a failed or
// interrupted render leaves nothing behind. An output path that is a link
// replaces the file the link points to, and the link stays.
#pragma once

#include <filesystem>

class OutputFile {
public:
    // Creates the temporary file; throws FileError naming the target.
    explicit OutputFile(const std::filesystem::path& target);
    // Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }
    // Flushes the data to disk and renames the file over the target, with the
    // target's permissions if it existed. Throws FileError.
    void commit();

    // On SIGINT, SIGTERM or SIGHUP every pending temporary file (one per
    // thread writing) is removed before the program ends as the signal
    // would have ended it.
    static void remove_on_interrupt();

private:
    std::filesystem::path shown_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int slot_ = -1;  // in interrupted_files
};
