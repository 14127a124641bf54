// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Parameter values written as text by the user ("6 dB", "-3", "40 %"), read
// with the plug-in's own parsers through clap.params. The plug-in clamps what
// it reads into the range; here a value beyond either end is refused instead,
// with the range in the message, since clamping would silently render
// something other than what was asked for.
#pragma once

#include "engine/plugin_instance.h"

#include <optional>
#include <string>

// The CLAP value for `text`, or the reason it is refused ("not a number",
// "out of range: valid values are -24.00 dB to 24.00 dB").
struct ParsedParamText {
    std::optional<double> value;
    std::string error;
};

[[nodiscard]] ParsedParamText parse_param_text(const PluginInstance& plugin, const ParamInfo& param,
                                               const std::string& text);

// The value the plug-in applies for CLAP value `value`, in the unit of its
// text (dB, or percent for the softness), from the ends of its linear range
// as the plug-in writes them, computed as the plug-in does in 32-bit float.
[[nodiscard]] double display_value(const PluginInstance& plugin, const ParamInfo& param, double value);
