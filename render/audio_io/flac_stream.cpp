// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/flac_stream.h"

#include "audio_io/fd_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// STREAMINFO's 36-bit sample count: the low half of byte 21 of the stream
// and bytes 22 to 25 ("fLaC", a 4-byte block header, then 13 bytes of sizes,
// rate, channels and depth).
constexpr sf_count_t COUNT_FIRST = 21;
constexpr sf_count_t COUNT_END = 26;
constexpr std::uint64_t COUNT_LIMIT = std::uint64_t{1} << 36;

}  // namespace

FlacStream::FlacStream(int fd, std::uint64_t frames) noexcept : fd_(fd), frames_(frames < COUNT_LIMIT ? frames : 0) {
    io_.get_filelen = [](void* self) { return static_cast<FlacStream*>(self)->sent_; };
    io_.seek = [](sf_count_t offset, int whence, void* self) {
        return static_cast<FlacStream*>(self)->seek(offset, whence);
    };
    io_.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io_.write = [](const void* bytes, sf_count_t count, void* self) {
        return static_cast<FlacStream*>(self)->write(static_cast<const unsigned char*>(bytes), count);
    };
    io_.tell = [](void* self) { return static_cast<FlacStream*>(self)->position_; };
}

sf_count_t FlacStream::seek(sf_count_t offset, int whence) noexcept {
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : sent_;
    // Only back over what was sent, or to its end: a stream has no holes.
    if (base + offset < 0 || base + offset > sent_) return -1;
    position_ = base + offset;
    return position_;
}

sf_count_t FlacStream::write(const unsigned char* bytes, sf_count_t count) {
    if (count <= 0) return 0;
    const sf_count_t start = position_;
    position_ += count;
    // Bytes written again over what went out: gone, and nothing to send.
    if (position_ <= sent_) return count;
    const sf_count_t skipped = sent_ - start;
    const unsigned char* fresh = bytes + skipped;
    const auto size = static_cast<std::size_t>(count - skipped);
    std::vector<unsigned char> patched;
    if (frames_ > 0 && sent_ < COUNT_END && position_ > COUNT_FIRST) {
        patched.assign(fresh, fresh + size);
        for (sf_count_t at = std::max(sent_, COUNT_FIRST); at < std::min(position_, COUNT_END); ++at) {
            unsigned char& byte = patched[static_cast<std::size_t>(at - sent_)];
            const int shift = 8 * static_cast<int>(COUNT_END - 1 - at);
            if (at == COUNT_FIRST)
                byte = static_cast<unsigned char>((byte & 0xF0) | ((frames_ >> 32) & 0x0F));
            else
                byte = static_cast<unsigned char>(frames_ >> shift);
        }
        fresh = patched.data();
    }
    if (!write_all(fd_, fresh, size)) {
        error_ = errno;
        position_ = sent_;
        return 0;
    }
    sent_ = position_;
    return count;
}
