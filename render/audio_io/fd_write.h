// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Writing to a descriptor that may take less than it is given (a pipe, a
// socket) or be interrupted by a signal.
#pragma once

#include <cstddef>

// All `size` bytes, or false with errno set.
[[nodiscard]] bool write_all(int fd, const void* bytes, std::size_t size);
