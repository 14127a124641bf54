// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The system's side of loading a plug-in module (dlopen, or LoadLibraryW on
// Windows) and the folders CLAP names for it on this system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The loaded module, or null with the system's reason in `error`.
[[nodiscard]] void* open_library(const std::filesystem::path& path, std::string& error);
[[nodiscard]] void* library_symbol(void* library, const char* name);
void close_library(void* library);

// The folders a CLAP host searches, in order: CLAP_PATH's, then the system's.
[[nodiscard]] std::vector<std::filesystem::path> clap_folders();
// The same, as a user reads them in a message.
[[nodiscard]] const char* clap_folders_text();

}  // namespace platform
