// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/state_file.h"

#include "render_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Loads a saved state, bare or behind an 8-byte length, checks only that the text parses as JSON,
// and returns that text unchanged behind a newly built length. The prefix reader goes from index 7
// down to 0, so the first byte ends up lowest; it needs at least 8 bytes, which its caller checks
// first.
std::uint64_t read_length_prefix(const std::string& bytes) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return length;
}

}  // namespace

std::string read_state_file(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw UsageError(path.string() + ": is a folder, not a state file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError(path.string() + ": cannot open: " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw UsageError(path.string() + ": read error");

    std::string json = bytes;
    // The prefix counts only if it matches exactly: a 108-byte file must begin with the number
    // 100. Otherwise the whole file is taken as text.
    if (bytes.size() >= 8 && read_length_prefix(bytes) == bytes.size() - 8) json = bytes.substr(8);
    try {
        [[maybe_unused]] const auto document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1; the clamp keeps the newline count inside the text.
        const std::size_t offset = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, json.size());
        const auto line = 1 + std::count(json.begin(), json.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
        throw UsageError(path.string() + ":" + std::to_string(line) + ": not a saved state: invalid JSON");
    }
    std::string stream(8, '\0');
    std::uint64_t length = json.size();
    for (std::size_t i = 0; i < 8; ++i, length >>= 8) stream[i] = static_cast<char>(length & 0xFF);
    return stream + json;
}
