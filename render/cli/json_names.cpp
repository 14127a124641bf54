// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/json_names.h"

#include "host/text_encoding.h"

#include <cstdint>

// Encodes bytes as Base64 and uses that to add an exact copy of file names that JSON text cannot
// carry. Three bytes fill a 24-bit group that is read out as four 6-bit digits, and a short last
// group is padded with "=": the single byte "M" gives "TQ==".
std::string base64(std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        for (std::size_t d = 0; d < 4; ++d) text += i + d <= bytes.size() ? DIGITS[(group >> (18 - 6 * d)) & 63] : '=';
    }
    return text;
}

nlohmann::ordered_json with_exact_names(nlohmann::ordered_json object) {
    for (const char* field : {"input", "output"}) {
        const auto found = object.find(field);
        // An analysis has a null output, which is passed over here.
        if (found == object.end() || !found->is_string()) continue;
        const std::string& name = found->get_ref<const std::string&>();
        if (is_valid_utf8(name)) continue;
        // Encoded before the new key is added: an ordered_json object keeps its members in a
        // vector, so the insertion can move them and leave name dangling.
        std::string exact = base64(name);
        object[std::string(field) + "_base64"] = std::move(exact);
    }
    return object;
}
