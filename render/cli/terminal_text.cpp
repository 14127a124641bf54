// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/terminal_text.h"

#include <cstdio>

namespace {

// C0 controls and DEL, and the C1 controls as UTF-8 encodes them (U+0080 to
// U+009F): terminals act on both.
std::size_t control_length(std::string_view text, std::size_t i) {
    // A plain char may be signed, which would make bytes from 0x80 up negative and so below 0x20;
    // the cast keeps UTF-8 text from counting as controls.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return 1;
    // Both bytes are needed to tell: 0xC2 0x85 is a control of length 2, while 0xC2 0xA9 is a
    // printable character and a 0xC2 that ends the text gives 0.
    if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

// Three octal digits are written even for small values, so that a digit following in the name
// cannot be read as part of the escape: 0x1B becomes \033.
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

// Builds alternating '...' and $'...' runs that the shell joins into one word: it's followed by a
// newline comes out as 'it'\''s'$'\n'.
std::string terminal_text(std::string_view text) {
    bool controls = false;
    for (std::size_t i = 0; i < text.size() && !controls; ++i) controls = control_length(text, i) > 0;
    if (!controls) return std::string(text);
    std::string shown;
    bool quoted = false;  // inside a '...' run
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = control_length(text, i)) {
            // An open plain run has to end first, since $' inside single quotes would be literal
            // text.
            if (quoted) shown += '\'';
            quoted = false;
            shown += "$'";
            for (std::size_t b = 0; b < length; ++b) shown += escaped(static_cast<unsigned char>(text[i + b]));
            shown += '\'';
            i += length;
            continue;
        }
        if (!quoted) shown += '\'';
        quoted = true;
        if (text[i] == '\'')
            shown += "'\\''";
        else
            shown += text[i];
        ++i;
    }
    if (quoted) shown += '\'';
    return shown;
}
