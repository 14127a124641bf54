// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// editor_layout: the editor's content, top to bottom — the heading, the scope,
// a row with the Gain and Clip Amount knobs, and a row with the Softness knob
// and the transfer curve. Rebuilt from scratch every frame; keeps no state.
//
// Threading: GUI thread only, inside the root ImGui window of the current context.
#pragma once

#include "editor/gesture_sink.h"
#include "params/float_parameter.h"
#include "scope/scope_history.h"

#include <imgui.h>

// The parameters the knobs show, in the order the layout calls them.
struct EditorKnobParams {
    const FloatParameter& gain;
    const FloatParameter& clip_amount;
    const FloatParameter& softness;
};

// Lays out and draws the content in the root area from `root_min` to
// `root_max` (points, the whole window). `clip_threshold` is the frame's linear
// threshold, `softness` the frame's softness (0 … 1).
void editor_layout(ImVec2 root_min, ImVec2 root_max, const ScopeHistory& history, float clip_threshold, float softness,
                   const EditorKnobParams& params, GestureSink& sink);
