// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/fd_write.h"

#include "platform/files.h"

#include <cstdint>

// Advances by what each write_some call took until nothing is left; a result of zero counts as
// failure, so the loop cannot spin.
bool write_all(int fd, const void* bytes, std::size_t size) {
    const auto* data = static_cast<const char*>(bytes);
    for (std::size_t done = 0; done < size;) {
        const std::int64_t put = platform::write_some(fd, data + done, size - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}
