// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Conversions between parameter values and display text: the formatters write
// a plain value without its unit, the parsers read text already trimmed of
// surrounding white space. Host and editor threads only: they allocate.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Plain value → text. Never writes a negative zero.
using ValueFormatter = std::string (*)(float plain);
// Text → plain number (unclamped), or nothing when the text is not a number.
using ValueParser = std::optional<float> (*)(std::string_view text, std::string_view unit);

// Exactly two digits after the point: 0 → "0.00", -6 → "-6.00".
std::string format_two_decimals(float plain);
// The fraction as a whole percentage without the sign: 0.5 → "50".
std::string format_percentage(float fraction);

// Removes every trailing copy of `unit` (exact match), then reads a number.
std::optional<float> parse_default(std::string_view text, std::string_view unit);
// Removes trailing '%' and ' ' in any mix, reads a number, divides it by 100.
std::optional<float> parse_percentage(std::string_view text, std::string_view unit);

// A decimal floating-point number and nothing else: optional sign, digits with
// an optional point and fraction, optional exponent; or inf/infinity/nan in
// any letter case with an optional sign. Overflow reads as ±infinity.
std::optional<float> read_decimal(std::string_view text);

// White space (ASCII) removed from both ends.
std::string_view trim_white_space(std::string_view text);
