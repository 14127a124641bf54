// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "lib/clipper_params.h"

namespace {

// All three parameters share this time; 10 ms is 480 frames at 48 kHz.
constexpr float SMOOTHING_MS = 10.0f;

// The 0 dB default is a linear factor of 1 and must lie in the given range; for Clip Amount it is
// the upper end.
FloatParameterConfig decibel_config(std::string_view name, float minimum, float maximum) {
    return {.name = name,
            .range = {minimum, maximum},
            .default_plain = 0.0f,
            .unit = " dB",
            .smoothing_ms = SMOOTHING_MS,
            .formatter = format_two_decimals,
            .parser = nullptr,
            .flags = {}};
}

// The plain value stays a 0 to 1 fraction because the kernels use it directly as the blend between
// hard clip and tanh.
FloatParameterConfig softness_config() {
    return {.name = "Softness",
            .range = {0.0f, 1.0f},
            .default_plain = 0.5f,
            .unit = "%",
            .smoothing_ms = SMOOTHING_MS,
            .formatter = format_percentage,
            .parser = parse_percentage,
            .flags = {}};
}

}  // namespace

ClipperParams::ClipperParams()
    : gain(decibel_config("Gain", -24.0f, 24.0f)),
      clip_amount(decibel_config("Clip Amount", -24.0f, 0.0f)),
      softness(softness_config()),
      editor_state(std::make_shared<EditorState>()) {}

std::array<ParamEntry, PARAM_COUNT> ClipperParams::param_list() noexcept {
    // The entries point into this object and must not outlive it.
    return {{{"gain", &gain, ""}, {"clip_amount", &clip_amount, ""}, {"softness", &softness, ""}}};
}

void ClipperParams::activate(float sample_rate) noexcept {
    for (const auto& entry : param_list()) entry.param->activate(sample_rate);
}
