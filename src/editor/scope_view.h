// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// scope_view: the editor's scope of the first channel, as it entered the clipper
// and as it left it, with what the clipper removed shaded between the traces.
// A passive Dear ImGui widget with no state: each call draws the whole history.
// Where there are more samples than pixel columns it draws each column once:
// a vertical span per trace over the heights the trace passes through in that
// column, and the shading as it stands at the column's centre. That is what the
// rasteriser kept of a polyline through every sample, at a fraction of the cost.
//
// Threading: GUI thread only, inside an ImGui window of the current context.
#pragma once

#include "scope/scope_ring.h"

#include <imgui.h>

#include <span>

inline constexpr float SCOPE_VIEW_WIDTH = 240.0f;
inline constexpr float SCOPE_VIEW_HEIGHT = 100.0f;

// Reserves `size` at the cursor and paints `history` (oldest first) against
// horizontal lines at zero and at ±`threshold` (linear, > 0), unless the area
// is clipped out. Senses hover only; returns whether the pointer is over it.
bool scope_view(std::span<const ScopeSample> history, ImVec2 size, float threshold);

// The screen y of `value` in a display from `top` to `bottom`: ±1.1 at the
// edges, beyond that pinned to them.
[[nodiscard]] float scope_y(float value, float top, float bottom) noexcept;

// Tests and benchmarks: while set, the scope draws every sample whatever the
// number of pixel columns, the picture that column drawing is compared with.
void draw_every_scope_sample_for_test(bool every) noexcept;
