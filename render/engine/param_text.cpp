// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/param_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// The number a text starts with, as strtod reads it (units and spaces after
// it ignored). Both sides of a range check are read this way: the user's text
// and the plug-in's own text for the range's end, which carry the same scale
// (dB, or percent for the softness).
double leading_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// "6dB", "6 db", "-3DB", "40%" as the plug-in writes them ("6 dB",
// "40 %"): the unit in its own spelling whatever the case and spacing. Other
// text passes as it is, for the plug-in's parser to judge.
std::string normalised_unit_text(const std::string& text) {
    constexpr const char* SPACE = " \t";
    const auto first = text.find_first_not_of(SPACE);
    if (first == std::string::npos) return text;
    const std::string trimmed = text.substr(first, text.find_last_not_of(SPACE) - first + 1);
    char* end = nullptr;
    (void)std::strtod(trimmed.c_str(), &end);
    const auto number_length = static_cast<std::size_t>(end - trimmed.c_str());
    if (number_length == 0) return text;
    std::string unit = trimmed.substr(number_length);
    unit.erase(0, unit.find_first_not_of(SPACE));
    std::string folded = unit;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string number = trimmed.substr(0, number_length);
    if (folded.empty()) return number;
    if (folded == "db") return number + " dB";
    if (folded == "%") return number + " %";
    return text;
}

}  // namespace

ParsedParamText parse_param_text(const PluginInstance& plugin, const ParamInfo& param, const std::string& given) {
    const std::string text = normalised_unit_text(given);
    const std::optional<double> value = plugin.text_to_value(param.id, text);
    if (!value) return {std::nullopt, "\"" + given + "\" is not a value for " + param.name};
    const std::string lowest = plugin.value_to_text(param.id, 0.0);
    const std::string highest = plugin.value_to_text(param.id, 1.0);
    const auto refuse = [&] {
        return ParsedParamText{std::nullopt, "\"" + given + "\" is out of range for " + param.name +
                                                 ": valid values are " + lowest + " to " + highest};
    };
    const double number = leading_number(text);
    if (!std::isfinite(number) || !std::isfinite(*value)) return refuse();
    if (*value <= 0.0 && number < leading_number(lowest)) return refuse();
    if (*value >= 1.0 && number > leading_number(highest)) return refuse();
    return {value, {}};
}

double display_value(const PluginInstance& plugin, const ParamInfo& param, double value) {
    const double lowest = leading_number(plugin.value_to_text(param.id, 0.0));
    const double highest = leading_number(plugin.value_to_text(param.id, 1.0));
    // In float, as the plug-in's linear range maps its normalised value.
    const auto low = static_cast<float>(lowest);
    return low + static_cast<float>(value) * (static_cast<float>(highest) - low);
}
