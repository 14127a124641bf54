// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// param_knob: a rotary knob for one parameter in Dear ImGui's widget idiom. It
// keeps no state: ImGui's active item, its edited flag and its click history
// carry a drag from frame to frame, and every change goes out through the
// GestureSink as begin, set…, end.
//
// Threading: GUI thread only, inside an ImGui window of the current context.
// Reads the parameter's atomics and calls the sink synchronously.
#pragma once

#include "editor/gesture_sink.h"
#include "params/float_parameter.h"

#include <imgui.h>

#include <array>

inline constexpr float KNOB_CELL_WIDTH = 100.0f;
inline constexpr float KNOB_DIAMETER = 48.0f;

// Normalised change per point of vertical pointer movement, and with Shift.
inline constexpr float KNOB_DRAG_FACTOR = 0.005f;
inline constexpr float KNOB_FINE_DRAG_FACTOR = 0.0015f;

inline constexpr int KNOB_ARC_SEGMENTS = 48;
using KnobArc = std::array<ImVec2, KNOB_ARC_SEGMENTS + 1>;

// Reserves a `diameter` square at the cursor (snapped to 1/32 point), turns a
// vertical drag into set_normalized calls framed by begin/end, resets to the
// default on a primary double click, draws, and attaches the value text as a
// tooltip. Returns whether it sent a value this frame.
bool param_knob(const FloatParameter& param, GestureSink& sink, float diameter);

// The knob's geometry around `centre` for radius `radius` and value `v` (0 … 1).
[[nodiscard]] KnobArc knob_track_points(ImVec2 centre, float radius) noexcept;
[[nodiscard]] KnobArc knob_value_arc_points(ImVec2 centre, float radius, float v) noexcept;
[[nodiscard]] ImVec2 knob_pointer_end(ImVec2 centre, float radius, float v) noexcept;
