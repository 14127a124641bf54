// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The transfer-curve display (see transfer_curve_view.h). GUI thread only.
#include "editor/transfer_curve_view.h"

#include "editor/editor_style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace {

// Turns signal values into pixels through one mapping built from the display rectangle and the
// threshold. Evenly spaced inputs go through the clip blend and then that mapping to become a
// fixed-length polyline, which the widget strokes over an identity line placed by the same
// mapping, so the two line up. Nothing is kept between calls.
constexpr float SPAN_OVER_THRESHOLD = 1.6f;
// Tied to TRANSFER_CURVE_POINTS: 65 points leave 64 intervals, so change both together.
constexpr float STEP = 0.015625f;  // 1/64 of the span
constexpr float CORNER_RADIUS = 4.0f;
constexpr float REFERENCE_STROKE = 1.0f;
constexpr float CURVE_STROKE = 1.5f;

struct Mapping {
    ImVec2 centre;
    ImVec2 half_size;
    float span;  // o: each axis shows -o … +o

    [[nodiscard]] ImVec2 operator()(float x, float y) const noexcept {
        // Values beyond the span are pinned to the edge. Screen y grows downwards, hence the minus
        // below. A zero span would divide by zero, so the threshold must be positive.
        return {centre.x + std::clamp(x / span, -1.0f, 1.0f) * half_size.x,
                centre.y - std::clamp(y / span, -1.0f, 1.0f) * half_size.y};
    }
};

Mapping mapping(ImVec2 min, ImVec2 max, float threshold) noexcept {
    return {ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f),
            ImVec2((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f), SPAN_OVER_THRESHOLD * threshold};
}

// The audio path's blend of a hard and a tanh clip at the threshold.
float clipped(float x, float threshold, float softness) noexcept {
    const float hard = std::min(threshold, std::max(-threshold, x));
    const float soft = threshold * std::tanh(x / threshold);
    // Softness 0 gives the hard clip, 1 the tanh. With threshold 0.5, x 0.8 and softness 0.5, hard
    // is 0.5, soft about 0.461 and the result about 0.480.
    return (soft - hard) * softness + hard;
}

}  // namespace

std::array<ImVec2, TRANSFER_CURVE_POINTS> transfer_curve_points(ImVec2 min, ImVec2 max, float threshold,
                                                                float softness) noexcept {
    const Mapping map = mapping(min, max, threshold);
    const float o = map.span;
    std::array<ImVec2, TRANSFER_CURVE_POINTS> points{};
    for (int k = 0; k < TRANSFER_CURVE_POINTS; ++k) {
        // The last point is computed as the span's end, not as 64 steps.
        const float x = k < TRANSFER_CURVE_POINTS - 1 ? static_cast<float>(k) * STEP * (o + o) - o : (o + o) - o;
        points[static_cast<std::size_t>(k)] = map(x, clipped(x, threshold, softness));
    }
    return points;
}

bool transfer_curve_view(ImVec2 size, float threshold, float softness) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 origin = window->DC.CursorPos;
    const ImRect rect(origin, ImVec2(origin.x + size.x, origin.y + size.y));
    // Comes before the clip test, so the layout advances by the same amount even when nothing is
    // painted.
    ImGui::ItemSize(size);
    if (!ImGui::ItemAdd(rect, 0)) return false;
    const bool hovered = ImGui::IsItemHovered();

    ImDrawList& draw_list = *window->DrawList;
    // Intersected with the clip rectangle already in force; the pop before returning must stay
    // paired with it.
    draw_list.PushClipRect(rect.Min, rect.Max, true);
    draw_list.AddRectFilled(rect.Min, rect.Max, EXTREME_BACKGROUND, CORNER_RADIUS, ImDrawFlags_RoundCornersAll);

    const Mapping map = mapping(rect.Min, rect.Max, threshold);
    draw_list.PathLineTo(map(-map.span, -map.span));
    draw_list.PathLineTo(map(map.span, map.span));
    draw_list.PathStroke(FAINT_FILL, ImDrawFlags_None, REFERENCE_STROKE);

    const auto points = transfer_curve_points(rect.Min, rect.Max, threshold, softness);
    draw_list.AddPolyline(points.data(), TRANSFER_CURVE_POINTS, ACCENT, ImDrawFlags_None, CURVE_STROKE);
    draw_list.PopClipRect();
    return hovered;
}
