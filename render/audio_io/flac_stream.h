// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// FlacStream: where libsndfile writes a FLAC stream (a pipe, FIFO, socket or
// device), through its virtual I/O. libFLAC writes STREAMINFO first with the
// length unknown and, once done, seeks back to fill in the length and the
// MD5; a stream cannot seek, so those bytes would land after the last frame.
// Here the length is written into STREAMINFO as it goes out (the input's
// length is known before the first frame, as sox does it), and whatever is
// written again over bytes already sent is dropped: the stream ends with its
// last frame. The MD5 stays unset (zero), which FLAC allows.
#pragma once

#include <sndfile.h>

#include <cstdint>

class FlacStream {
public:
    // Writes to `fd` (left open); `frames` is the length to declare, 0 when unknown.
    FlacStream(int fd, std::uint64_t frames) noexcept;

    [[nodiscard]] SF_VIRTUAL_IO* io() noexcept { return &io_; }
    // The errno of a failed write, or 0.
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    sf_count_t write(const unsigned char* bytes, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence) noexcept;

    int fd_;
    std::uint64_t frames_;
    sf_count_t position_ = 0;  // where libsndfile writes next
    sf_count_t sent_ = 0;      // bytes in the stream
    int error_ = 0;
    SF_VIRTUAL_IO io_{};
};
