// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/text.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::filesystem::path path_from_utf8(const std::string& text) { return text; }

std::string last_error_text() { return std::strerror(errno); }

}  // namespace platform
