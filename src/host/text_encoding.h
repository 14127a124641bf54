// Checks and conversions of the text encodings hosts hand us: UTF-8 (CLAP)
// and UTF-16 (VST3). Main thread only: the conversions allocate.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// Copies `text` into `buffer` truncated to `capacity` − 1 bytes (never inside a
// UTF-8 sequence) and terminates it; a capacity of 0 writes nothing.
void copy_truncated(std::string_view text, char* buffer, std::size_t capacity) noexcept;
