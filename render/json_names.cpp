// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "json_names.h"

#include <cstdint>

// Adds a Base64 copy of a file name that JSON text, being UTF-8, could not carry exactly.
// with_exact_names tests the "input" and "output" strings with is_utf8 and encodes those that
// fail; valid names, absent fields and non-strings pass unchanged.
bool is_utf8(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        const std::uint32_t least = length == 3 ? 0x800u : length == 4 ? 0x10000u : 0x80u;
        // For example, E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and ED
        // A0 80 decodes to the surrogate 0xD800.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        // A group of n bytes yields n + 1 digits, then padding: the single byte "M" gives "TQ==".
        for (std::size_t d = 0; d < 4; ++d) text += i + d <= bytes.size() ? DIGITS[(group >> (18 - 6 * d)) & 63] : '=';
    }
    return text;
}

nlohmann::ordered_json with_exact_names(nlohmann::ordered_json object) {
    for (const char* field : {"input", "output"}) {
        const auto found = object.find(field);
        if (found == object.end() || !found->is_string()) continue;
        const std::string& name = found->get_ref<const std::string&>();
        if (is_utf8(name)) continue;
        // Encode before inserting: ordered_json keeps its members in a vector, so a new key may
        // move them and leave `name` dangling. The original field stays as it was.
        std::string exact = base64(name);
        object[std::string(field) + "_base64"] = std::move(exact);
    }
    return object;
}
