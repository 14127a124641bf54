// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// BufferedOutput: where libsndfile writes a new regular file, through its
// virtual I/O. libsndfile hands its writes to the system a few kilobytes at a
// time; here they gather into one large buffer first, so a render makes a few
// dozen system calls instead of thousands. Seeks (the header, filled in at the
// end) only move the position; bytes go out when the buffer is full, when a
// write lands elsewhere, and at flush().
#pragma once

#include <sndfile.h>

#include <vector>

class BufferedOutput {
public:
    // Writes to `fd` (left open), an empty file.
    explicit BufferedOutput(int fd);

    [[nodiscard]] SF_VIRTUAL_IO* io() noexcept { return &io_; }
    // Sends what is buffered; false (error() tells why) if that fails.
    bool flush();
    // The errno of the first failed write, or 0.
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    sf_count_t write(const void* bytes, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence) noexcept;
    sf_count_t read(void* bytes, sf_count_t count);

    int fd_;
    std::vector<unsigned char> buffer_;  // bytes for the file from buffer_start_ on
    sf_count_t buffer_start_ = 0;
    sf_count_t file_position_ = 0;  // the descriptor's position
    sf_count_t position_ = 0;       // where libsndfile writes next
    sf_count_t length_ = 0;
    int error_ = 0;
    SF_VIRTUAL_IO io_{};
};
