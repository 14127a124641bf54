// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Checks and conversions of the text encodings hosts hand us: UTF-8 (CLAP)
// and UTF-16 (VST3). Main thread only: the conversions allocate.
#pragma once

#include "text/utf8.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Copies `text` into `buffer` truncated to `capacity` − 1 bytes (never inside a
// UTF-8 sequence) and terminates it; a capacity of 0 writes nothing.
void copy_truncated(std::string_view text, char* buffer, std::size_t capacity) noexcept;

// A zero-terminated UTF-16 text as UTF-8; nothing when it holds an unpaired surrogate.
[[nodiscard]] std::optional<std::string> utf16_to_utf8(const char16_t* text);

// UTF-8 `text` as UTF-16 in `buffer`, truncated to `capacity` − 1 code units
// (never inside a surrogate pair) and terminated; a capacity of 0 writes nothing.
void copy_utf16_truncated(std::string_view text, char16_t* buffer, std::size_t capacity) noexcept;
