// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Text at the system's edge. Inside, names are UTF-8 everywhere; a path is
// made from UTF-8 with path_from_utf8 (std::filesystem reads a plain string
// in the system's code page on Windows) and shown with path.string(), which
// gives UTF-8 on every system this builds for.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

[[nodiscard]] std::filesystem::path path_from_utf8(const std::string& text);
// The last system error (errno, or GetLastError on Windows) as a sentence.
[[nodiscard]] std::string last_error_text();

}  // namespace platform
