// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/buffered_output.h"

#include "audio_io/fd_write.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Holds libsndfile's output as one contiguous run starting at buffer_start_, while position_
// follows libsndfile's cursor and file_position_ the descriptor's. The callbacks set in the
// constructor get the object back through their user pointer, so io() must be opened with this
// object as that pointer. A write that does not continue the run, a full buffer and a read all go
// through flush(). Nothing is sent on destruction, so the owner calls flush() after the last
// write.
constexpr std::size_t CAPACITY = std::size_t{1} << 20;

}  // namespace

BufferedOutput::BufferedOutput(int fd) : fd_(fd) {
    buffer_.reserve(CAPACITY);
    io_.get_filelen = [](void* self) { return static_cast<BufferedOutput*>(self)->length_; };
    io_.seek = [](sf_count_t offset, int whence, void* self) {
        return static_cast<BufferedOutput*>(self)->seek(offset, whence);
    };
    io_.read = [](void* bytes, sf_count_t count, void* self) {
        return static_cast<BufferedOutput*>(self)->read(bytes, count);
    };
    io_.write = [](const void* bytes, sf_count_t count, void* self) {
        return static_cast<BufferedOutput*>(self)->write(bytes, count);
    };
    io_.tell = [](void* self) { return static_cast<BufferedOutput*>(self)->position_; };
}

bool BufferedOutput::flush() {
    // The first error sticks: later calls fail at once, so file_position_, stale after a partial
    // write, is not relied on again.
    if (buffer_.empty() || error_ != 0) return error_ == 0;
    // A run that continues the last one needs no seek; a header rewritten at 0 after 3,000,000
    // bytes does.
    if (file_position_ != buffer_start_ && !platform::seek_to(fd_, buffer_start_)) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    if (!write_all(fd_, buffer_.data(), buffer_.size())) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    file_position_ = buffer_start_ + static_cast<sf_count_t>(buffer_.size());
    buffer_start_ = file_position_;
    buffer_.clear();
    return true;
}

sf_count_t BufferedOutput::write(const void* bytes, sf_count_t count) {
    if (count <= 0) return 0;
    // A write elsewhere than after the buffered bytes starts a new run.
    if (position_ != buffer_start_ + static_cast<sf_count_t>(buffer_.size())) {
        // The old run must go out before buffer_start_ moves, or its bytes would land at the new
        // place.
        if (!flush()) return 0;
        buffer_start_ = position_;
    }
    const auto* data = static_cast<const unsigned char*>(bytes);
    buffer_.insert(buffer_.end(), data, data + count);
    position_ += count;
    length_ = std::max(length_, position_);
    if (buffer_.size() >= CAPACITY && !flush()) return 0;
    return count;
}

sf_count_t BufferedOutput::seek(sf_count_t offset, int whence) noexcept {
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : length_;
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
}

sf_count_t BufferedOutput::read(void* bytes, sf_count_t count) {
    // Buffered bytes reach the file first, so that a read sees them.
    if (count <= 0 || !flush()) return 0;
    const std::int64_t got = platform::read_at(fd_, bytes, static_cast<std::size_t>(count), position_);
    if (got <= 0) return 0;
    position_ += got;
    return got;
}
