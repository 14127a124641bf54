// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/terminal_text.h"

#include <cstdio>

namespace {

// The bytes of one valid UTF-8 character at `i`, or 0 when the byte there
// starts none (a stray continuation byte, a byte of another encoding).
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        if (byte == 0xE0) low = 0xA0;
        if (byte == 0xED) high = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// C0 controls and DEL, the C1 controls as UTF-8 encodes them (U+0080 to
// U+009F) and as single bytes outside any UTF-8 character (0x80 to 0x9F, as
// a Latin-1 terminal takes them): terminals act on all of them. Other bytes
// that are not UTF-8 pass as they are.
struct Unit {
    std::size_t length;
    bool control;
};

Unit unit_at(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return {1, true};
    const std::size_t length = utf8_length(text, i);
    if (length == 0) return {1, byte >= 0x80 && byte <= 0x9F};
    return {length, length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F};
}

std::string escaped(unsigned char byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default: {
            char octal[8];
            std::snprintf(octal, sizeof(octal), "\\%03o", byte);
            return octal;
        }
    }
}

}  // namespace

std::string terminal_text(std::string_view text) {
    bool controls = false;
    for (std::size_t i = 0; i < text.size() && !controls;) {
        const Unit unit = unit_at(text, i);
        controls = unit.control;
        i += unit.length;
    }
    if (!controls) return std::string(text);
    std::string shown;
    bool quoted = false;  // inside a '...' run
    for (std::size_t i = 0; i < text.size();) {
        const Unit unit = unit_at(text, i);
        if (unit.control) {
            if (quoted) shown += '\'';
            quoted = false;
            shown += "$'";
            for (std::size_t b = 0; b < unit.length; ++b) shown += escaped(static_cast<unsigned char>(text[i + b]));
            shown += '\'';
            i += unit.length;
            continue;
        }
        if (!quoted) shown += '\'';
        quoted = true;
        for (std::size_t b = 0; b < unit.length; ++b) {
            if (text[i + b] == '\'')
                shown += "'\\''";
            else
                shown += text[i + b];
        }
        i += unit.length;
    }
    if (quoted) shown += '\'';
    return shown;
}
