// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The state file: a saved-state document as a host stores it, either the
// plug-in's JSON text alone (as VST3 hosts keep it) or in CLAP's stream form
// (its length as 8 little-endian bytes, then the text).
#pragma once

#include <filesystem>
#include <string>

// The state in CLAP's stream form, ready for clap.state's load. Throws
// UsageError for an unreadable file or text that is not JSON, naming the line.
[[nodiscard]] std::string read_state_file(const std::filesystem::path& path);
