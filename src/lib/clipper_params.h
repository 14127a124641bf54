// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClipperParams: the plug-in's three parameters and its persisted editor state.
// Shared by reference counting between the instance, the host layer and the
// editor; no lock guards it (every value is an atomic cell).
#pragma once

#include "lib/editor_state.h"
#include "params/float_parameter.h"

#include <array>
#include <memory>
#include <string_view>

struct ParamEntry {
    std::string_view id;  // permanent: saved projects and automation refer to it
    FloatParameter* param;
    std::string_view group;  // empty: listed at top level
};

inline constexpr std::size_t PARAM_COUNT = 3;
inline constexpr std::string_view EDITOR_STATE_KEY = "editor-state";

struct ClipperParams {
    ClipperParams();

    FloatParameter gain;
    FloatParameter clip_amount;
    FloatParameter softness;
    std::shared_ptr<EditorState> editor_state;

    // In the order hosts index them: gain, clip_amount, softness.
    [[nodiscard]] std::array<ParamEntry, PARAM_COUNT> param_list() noexcept;
    // Keys of the non-parameter fields saved with the state.
    [[nodiscard]] static std::array<std::string_view, 1> persisted_keys() noexcept { return {EDITOR_STATE_KEY}; }

    // Activation: changes ramp at `sample_rate` from now on; smoothers take the
    // current values without a ramp.
    void activate(float sample_rate) noexcept;
};
