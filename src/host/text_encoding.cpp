// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Converts text at the host boundary: it copies UTF-8 into fixed byte buffers, decodes
// zero-terminated UTF-16 into a UTF-8 string, and re-encodes UTF-8 into fixed UTF-16 buffers. The
// two copying functions ignore a null buffer or zero capacity, reserve one unit for the terminator
// and cut only between characters. The decoder rejects bad input as a whole, so callers never see
// partial text. No state is shared between calls.
void copy_truncated(std::string_view text, char* buffer, std::size_t capacity) noexcept {
    if (!buffer || capacity == 0) return;
    std::size_t length = std::min(text.size(), capacity - 1);
    // Back off to a character boundary so the result stays valid UTF-8.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::optional<std::string> utf16_to_utf8(const char16_t* text) {
    std::string result;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Reading one unit ahead stays in bounds: the current unit is not the terminator, so
            // the next is at worst the zero, which fails the range check.
            const std::uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each surrogate carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

void copy_utf16_truncated(std::string_view text, char16_t* buffer, std::size_t capacity) noexcept {
    if (!buffer || capacity == 0) return;
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Decode one UTF-8 sequence; our texts are valid, a stray byte stands for itself.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the text is taken as one byte, which keeps the loop
        // below from reading past it.
        if (i + length > text.size()) length = 1;
        // The mask keeps the lead byte's payload bits. E2 82 AC has length 3 and mask 0x0F, giving
        // 2, then 0x82, then 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        const std::size_t units = code >= 0x10000 ? 2 : 1;
        // Checked before anything is written, so a surrogate pair goes in whole or not at all.
        if (out + units > capacity - 1) break;
        if (units == 2) {
            code -= 0x10000;
            buffer[out++] = static_cast<char16_t>(0xD800 + (code >> 10));
            buffer[out++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            buffer[out++] = static_cast<char16_t>(code);
        }
        i += length;
    }
    buffer[out] = 0;
}
