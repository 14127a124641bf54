// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Whether bytes are UTF-8: the plug-in checks the text hosts hand it, the
// renderer the file names its JSON report carries.
#pragma once

#include <string_view>

// Shortest forms only; no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;
