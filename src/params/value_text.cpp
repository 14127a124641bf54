// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "params/value_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// to_chars writes the nearest decimal; an exact tie goes to the even digit.
std::string format_fixed(float value, int decimals) {
    // The largest finite float has 39 integer digits, so a sign, a point and two decimals bring
    // the text to 43 characters at most.
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return "0";  // cannot happen for a float with a 64-char buffer
    std::string text(buffer.data(), end);
    // A tiny negative value rounds to "-0.00": drop the sign of a written zero.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

// Only `text` is lowered, so `word` has to be given in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the decimal grammar. On success `magnitude` is the power of ten of
// the leading significant digit (about), used to tell overflow from underflow.
bool matches_decimal(std::string_view body, long& magnitude) {
    std::size_t i = 0;
    std::size_t digits = 0;
    long integer_digits = 0;
    long fraction_zeros = 0;
    bool significant = false;
    for (; i < body.size() && is_digit(body[i]); ++i, ++digits) {
        significant = significant || body[i] != '0';
        // Leading zeros are skipped: "007.5" counts one integer digit.
        if (significant) ++integer_digits;
    }
    if (i < body.size() && body[i] == '.') {
        for (++i; i < body.size() && is_digit(body[i]); ++i, ++digits) {
            // Counts the zeros between the point and the first non-zero digit when the integer
            // part is zero or absent: two for "0.0012".
            if (!significant && body[i] == '0') ++fraction_zeros;
            significant = significant || body[i] != '0';
        }
    }
    // "5." and ".5" pass; a lone "." or an empty body does not.
    if (digits == 0) return false;
    long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
        std::size_t exponent_digits = 0;
        constexpr long EXPONENT_LIMIT = 1'000'000'000;
        for (; i < body.size() && is_digit(body[i]); ++i, ++exponent_digits)
            exponent = std::min(exponent * 10 + (body[i] - '0'), EXPONENT_LIMIT);
        if (exponent_digits == 0) return false;
        if (negative) exponent = -exponent;
    }
    // "120e3" gives 3 + 3 = 6, and "0.0012e5" gives -2 + 5 = 3.
    magnitude = (integer_digits > 0 ? integer_digits : -fraction_zeros) + exponent;
    return i == body.size();
}

}  // namespace

// The result points into the characters of `text`, so it must not outlive them. Blank text gives
// an empty view.
std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view SPACE = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

std::string format_two_decimals(float plain) {
    const float rounded = std::roundf(plain * 100.0f) / 100.0f;
    // Catches values that round to zero from either side: -0.004 becomes -0.4, then -0, which
    // compares equal to 0.
    if (rounded == 0.0f) return "0.00";
    // Writes `plain`, not `rounded`, so to_chars settles the last digit: 0.125 gives "0.12",
    // although `rounded` is 0.13.
    return format_fixed(plain, 2);
}

// Ties go to the even digit here too: 0.125 becomes 12.5 and is written "12".
std::string format_percentage(float fraction) { return format_fixed(fraction * 100.0f, 0); }

// Takes the sign off first, because from_chars accepts no leading '+', and multiplies it back in
// at the end, so "-0" reads as negative zero.
std::optional<float> read_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::string_view body = text;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
        return sign * std::numeric_limits<float>::infinity();
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<float>::quiet_NaN();

    long magnitude = 0;
    // from_chars alone would accept a second sign, as in "+-5"; the grammar check turns it away
    // first.
    if (!matches_decimal(body, magnitude)) return std::nullopt;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The range error does not tell too large from too small, and `value` is left unset by it. The
    // magnitude decides: "1e50" has 51 and reads as infinity, "1e-50" has -49 and reads as zero.
    if (error == std::errc::result_out_of_range)
        return magnitude > 0 ? sign * std::numeric_limits<float>::infinity() : sign * 0.0f;
    if (error != std::errc{} || end != body.data() + body.size()) return std::nullopt;
    return sign * value;
}

// An empty unit must skip the loop, since every text ends with it and the loop would never finish.
// Spaces are not removed here: "3 dB" reads with the unit " dB" but not with "dB".
std::optional<float> parse_default(std::string_view text, std::string_view unit) {
    while (!unit.empty() && text.ends_with(unit)) text.remove_suffix(unit.size());
    return read_decimal(text);
}

// "50 % %" shrinks to "50" and gives 0.5. Text made only of these characters ends up empty and
// yields nothing.
std::optional<float> parse_percentage(std::string_view text, std::string_view /*unit*/) {
    while (!text.empty() && (text.back() == '%' || text.back() == ' ')) text.remove_suffix(1);
    const auto number = read_decimal(text);
    if (!number) return std::nullopt;
    return *number / 100.0f;
}
