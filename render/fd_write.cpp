// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "fd_write.h"

#include <unistd.h>

#include <cerrno>

// Writes the whole buffer, resuming after short writes and after signals that interrupt the call;
// on false, part of the data may already be written.
bool write_all(int fd, const void* bytes, std::size_t size) {
    const auto* data = static_cast<const char*>(bytes);
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}
