// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// transfer_curve_view: the clipper's static transfer curve (output against
// input) for the current softness, with the identity line for reference. A
// passive Dear ImGui widget with no state.
//
// Threading: GUI thread only, inside an ImGui window of the current context.
#pragma once

#include <imgui.h>

#include <array>

inline constexpr float TRANSFER_CURVE_VIEW_SIZE = 80.0f;  // square
inline constexpr int TRANSFER_CURVE_POINTS = 65;

// Reserves `size` at the cursor and paints the curve for `threshold` (linear,
// > 0) and `softness` (0 … 1) unless the area is clipped out. Both axes span
// ±1.6·threshold, so only the softness changes the picture. Senses hover only;
// returns whether the pointer is over it.
bool transfer_curve_view(ImVec2 size, float threshold, float softness);

// The curve's points in screen coordinates for a display from `min` to `max`.
[[nodiscard]] std::array<ImVec2, TRANSFER_CURVE_POINTS> transfer_curve_points(ImVec2 min, ImVec2 max, float threshold,
                                                                              float softness) noexcept;
