// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The LV2 plug-in's ports, in index order: stereo audio in, stereo audio out,
// then one input control port per parameter in ClipperParams::param_list
// order, its symbol the parameter's ID. Control ports carry plain values in
// the parameter's unit, except the softness, which hosts show as 0 … 100 %
// while the core holds 0 … 1. The bundle's tarnwick.ttl describes the same.
// Pure; any thread.
#pragma once

#include "lib/clipper_params.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

enum Lv2Port : std::uint32_t {
    LV2_PORT_IN_LEFT = 0,
    LV2_PORT_IN_RIGHT = 1,
    LV2_PORT_OUT_LEFT = 2,
    LV2_PORT_OUT_RIGHT = 3,
    LV2_FIRST_CONTROL_PORT = 4,
    LV2_PORT_COUNT = LV2_FIRST_CONTROL_PORT + PARAM_COUNT,
};

// Per control port: port value = plain value × this (gain, clip_amount, softness).
inline constexpr std::array<float, PARAM_COUNT> LV2_PORT_PER_PLAIN{1.0f, 1.0f, 100.0f};

// The control slot (0 … PARAM_COUNT − 1) of a port index, if it is a control port.
[[nodiscard]] constexpr std::optional<std::size_t> lv2_control_slot(std::uint32_t port) noexcept {
    if (port < LV2_FIRST_CONTROL_PORT || port >= LV2_PORT_COUNT) return std::nullopt;
    return port - LV2_FIRST_CONTROL_PORT;
}

// A port value as the parameter's plain value, clamped into its range as a
// host's normalised value would be. NaN stays NaN, which the parameter refuses.
[[nodiscard]] inline float lv2_port_to_plain(std::size_t slot, float port_value, const FloatParameter& param) noexcept {
    const float plain = port_value / LV2_PORT_PER_PLAIN[slot];
    return std::clamp(plain, param.range().minimum, param.range().maximum);
}

[[nodiscard]] inline float lv2_plain_to_port(std::size_t slot, float plain) noexcept {
    return plain * LV2_PORT_PER_PLAIN[slot];
}
