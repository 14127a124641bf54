// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// File names in the JSON report. JSON holds Unicode text only, so a name
// that is not UTF-8 reaches its field with U+FFFD in place of the bytes it
// cannot carry; beside it, "<field>_base64" then gives the name's bytes
// exactly (standard Base64, RFC 4648), for a script to find the file by.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

[[nodiscard]] std::string base64(std::string_view bytes);

// The object with "input_base64" and "output_base64" added where its
// "input" or "output" is a name that is not UTF-8.
[[nodiscard]] nlohmann::ordered_json with_exact_names(nlohmann::ordered_json object);
