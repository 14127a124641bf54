#include "param_text.h"

#include <cmath>
#include <cstdlib>

namespace {

// The number a text starts with, as strtod reads it (units and spaces after
// it ignored). Both sides of a range check are read this way: the user's text
// and the plug-in's own text for the range's end, which carry the same scale
// (dB, or percent for the softness).
double leading_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

ParsedParamText parse_param_text(const PluginInstance& plugin, const ParamInfo& param, const std::string& text) {
    const std::optional<double> value = plugin.text_to_value(param.id, text);
    if (!value) return {std::nullopt, "\"" + text + "\" is not a value for " + param.name};
    const std::string lowest = plugin.value_to_text(param.id, 0.0);
    const std::string highest = plugin.value_to_text(param.id, 1.0);
    const auto refuse = [&] {
        return ParsedParamText{std::nullopt, "\"" + text + "\" is out of range for " + param.name +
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
