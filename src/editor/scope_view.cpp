// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The scope view (see scope_view.h). GUI thread only (the test switch is an
// atomic so a test may flip it from anywhere).
#include "editor/scope_view.h"

#include "editor/editor_style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace {

constexpr float FULL_SCALE = 1.1f;
constexpr float CORNER_RADIUS = 4.0f;
constexpr float GUIDE_STROKE = 1.0f;
constexpr float INPUT_STROKE = 1.0f;
constexpr float OUTPUT_STROKE = 1.5f;
// Two triangles over a quad's four vertices: (first, second, third), (first, third, fourth).
constexpr ImDrawIdx QUAD_CORNERS[] = {0, 1, 2, 0, 2, 3};

std::atomic<bool> every_sample{false};

// A straight segment through exactly the given points; ImDrawList::AddLine
// would shift it by half a point.
void segment(ImDrawList& draw_list, ImVec2 from, ImVec2 to, ImU32 colour, float thickness) {
    draw_list.PathLineTo(from);
    draw_list.PathLineTo(to);
    draw_list.PathStroke(colour, ImDrawFlags_None, thickness);
}

// Where the history's samples sit: sample i at x = left + i·dx.
struct SampleAxis {
    std::span<const ScopeSample> history;
    float left;
    float dx;
    float top;
    float bottom;

    [[nodiscard]] float x(std::size_t i) const noexcept { return left + static_cast<float>(i) * dx; }
    [[nodiscard]] float y(std::size_t i, float ScopeSample::*value) const noexcept {
        return scope_y(history[i].*value, top, bottom);
    }
    // The sample position (0 … N − 1) at screen x.
    [[nodiscard]] float position(float screen_x) const noexcept {
        return std::clamp((screen_x - left) / dx, 0.0f, static_cast<float>(history.size() - 1));
    }
    // The height of the polyline through the samples at sample position `f`.
    [[nodiscard]] float y_at(float f, float ScopeSample::*value) const noexcept {
        const std::size_t i = std::min(static_cast<std::size_t>(f), history.size() - 2);
        const float t = f - static_cast<float>(i);
        const float a = y(i, value);
        return a + (y(i + 1, value) - a) * t;
    }
};

// The display's pixel columns, in points: column k spans edge(k) … edge(k + 1).
struct PixelColumns {
    float pixels_per_point;
    float left;
    float right;
    int first;  // in pixels from the screen's left edge
    int count;

    PixelColumns(float ppp, float left_edge, float right_edge) noexcept
        : pixels_per_point(ppp),
          left(left_edge),
          right(right_edge),
          first(static_cast<int>(std::floor(left_edge * ppp))),
          count(static_cast<int>(std::ceil(right_edge * ppp)) - first) {}

    [[nodiscard]] float edge(int k) const noexcept {
        return std::clamp(static_cast<float>(first + k) / pixels_per_point, left, right);
    }
    [[nodiscard]] float centre(int k) const noexcept {
        return std::clamp((static_cast<float>(first + k) + 0.5f) / pixels_per_point, left, right);
    }
};

void write_quad(ImDrawList& draw_list, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, ImU32 colour) {
    const ImVec2 uv = draw_list._Data->TexUvWhitePixel;
    const auto first = static_cast<ImDrawIdx>(draw_list._VtxCurrentIdx);
    draw_list.PrimWriteVtx(a, uv, colour);
    draw_list.PrimWriteVtx(b, uv, colour);
    draw_list.PrimWriteVtx(c, uv, colour);
    draw_list.PrimWriteVtx(d, uv, colour);
    for (const ImDrawIdx corner : QUAD_CORNERS) draw_list.PrimWriteIdx(static_cast<ImDrawIdx>(first + corner));
}

// One quad per pair of neighbours, vertices not shared, so each quad spans
// exactly the gap between the traces at its two samples.
void clip_shading(ImDrawList& draw_list, const SampleAxis& axis) {
    const std::size_t quads = axis.history.size() - 1;
    draw_list.PrimReserve(static_cast<int>(quads * 6), static_cast<int>(quads * 4));
    for (std::size_t i = 0; i < quads; ++i) {
        const float x0 = axis.x(i);
        const float x1 = axis.x(i + 1);
        write_quad(draw_list, ImVec2(x0, axis.y(i, &ScopeSample::input)),
                   ImVec2(x1, axis.y(i + 1, &ScopeSample::input)), ImVec2(x1, axis.y(i + 1, &ScopeSample::output)),
                   ImVec2(x0, axis.y(i, &ScopeSample::output)), CLIP_SHADING);
    }
}

void trace(ImDrawList& draw_list, const SampleAxis& axis, float ScopeSample::*value, ImU32 colour, float thickness) {
    for (std::size_t i = 0; i < axis.history.size(); ++i) draw_list.PathLineTo(ImVec2(axis.x(i), axis.y(i, value)));
    draw_list.PathStroke(colour, ImDrawFlags_None, thickness);
}

// The shading per column: the quads' gap at the column's centre, which is
// where the rasteriser samples them, held across the column.
void clip_shading_by_column(ImDrawList& draw_list, const SampleAxis& axis, const PixelColumns& columns) {
    draw_list.PrimReserve(columns.count * 6, columns.count * 4);
    for (int k = 0; k < columns.count; ++k) {
        const float x0 = columns.edge(k);
        const float x1 = columns.edge(k + 1);
        const float f = axis.position(columns.centre(k));
        const float input = axis.y_at(f, &ScopeSample::input);
        const float output = axis.y_at(f, &ScopeSample::output);
        write_quad(draw_list, ImVec2(x0, input), ImVec2(x1, input), ImVec2(x1, output), ImVec2(x0, output),
                   CLIP_SHADING);
    }
}

// A trace per column: a vertical span over every height the polyline through
// the samples reaches in the column or within half a stroke of its centre,
// widened by the stroke and, with anti-aliasing on, faded over the toolkit's
// fringe as its strokes are.
void trace_by_column(ImDrawList& draw_list, const SampleAxis& axis, const PixelColumns& columns,
                     float ScopeSample::*value, ImU32 colour, float thickness) {
    const bool fringed = (draw_list.Flags & ImDrawListFlags_AntiAliasedLines) != 0;
    const float fringe = fringed ? draw_list._FringeScale : 0.0f;
    const ImU32 clear = colour & ~IM_COL32_A_MASK;
    const ImVec2 uv = draw_list._Data->TexUvWhitePixel;
    draw_list.PrimReserve(columns.count * (fringed ? 18 : 6), columns.count * (fringed ? 8 : 4));
    for (int k = 0; k < columns.count; ++k) {
        const float x0 = columns.edge(k);
        const float x1 = columns.edge(k + 1);
        // The pixels' centres lie within half a stroke of the polyline
        // wherever it passes that close to the column's centre, also on a
        // steep stretch that belongs to a neighbouring column.
        const float centre = columns.centre(k);
        const float fa = axis.position(std::min(x0, centre - thickness * 0.5f));
        const float fb = axis.position(std::max(x1, centre + thickness * 0.5f));
        float high = axis.y_at(fa, value);  // screen y: high is the smaller
        float low = high;
        const float at_end = axis.y_at(fb, value);
        high = std::min(high, at_end);
        low = std::max(low, at_end);
        for (auto i = static_cast<std::size_t>(fa) + 1; static_cast<float>(i) < fb; ++i) {
            const float y = axis.y(i, value);
            high = std::min(high, y);
            low = std::max(low, y);
        }
        high -= thickness * 0.5f;
        low += thickness * 0.5f;
        const auto first = static_cast<ImDrawIdx>(draw_list._VtxCurrentIdx);
        if (!fringed) {
            write_quad(draw_list, ImVec2(x0, high), ImVec2(x1, high), ImVec2(x1, low), ImVec2(x0, low), colour);
            continue;
        }
        // Rows of vertices: clear, solid, solid, clear; a span thinner than
        // the fringe keeps its solid rows together at its middle.
        const float middle = (high + low) * 0.5f;
        const float rows[] = {high - fringe * 0.5f, std::min(high + fringe * 0.5f, middle),
                              std::max(low - fringe * 0.5f, middle), low + fringe * 0.5f};
        const ImU32 colours[] = {clear, colour, colour, clear};
        for (int row = 0; row < 4; ++row) {
            draw_list.PrimWriteVtx(ImVec2(x0, rows[row]), uv, colours[row]);
            draw_list.PrimWriteVtx(ImVec2(x1, rows[row]), uv, colours[row]);
        }
        for (int band = 0; band < 3; ++band) {
            const auto top_left = static_cast<ImDrawIdx>(first + 2 * band);
            for (const int corner : {0, 1, 3, 0, 3, 2})
                draw_list.PrimWriteIdx(static_cast<ImDrawIdx>(top_left + corner));
        }
    }
}

}  // namespace

float scope_y(float value, float top, float bottom) noexcept {
    const float centre = (top + bottom) * 0.5f;
    return centre - std::clamp(value / FULL_SCALE, -1.0f, 1.0f) * (bottom - top) * 0.5f;
}

void draw_every_scope_sample_for_test(bool every) noexcept { every_sample.store(every); }

bool scope_view(std::span<const ScopeSample> history, ImVec2 size, float threshold) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 origin = window->DC.CursorPos;
    const ImRect rect(origin, ImVec2(origin.x + size.x, origin.y + size.y));
    ImGui::ItemSize(size);
    if (!ImGui::ItemAdd(rect, 0)) return false;
    const bool hovered = ImGui::IsItemHovered();

    ImDrawList& draw_list = *window->DrawList;
    draw_list.PushClipRect(rect.Min, rect.Max, true);
    const float left = rect.Min.x;
    const float right = rect.Max.x;
    const float top = rect.Min.y;
    const float bottom = rect.Max.y;
    const float cy = (top + bottom) * 0.5f;

    draw_list.AddRectFilled(rect.Min, rect.Max, EXTREME_BACKGROUND, CORNER_RADIUS, ImDrawFlags_RoundCornersAll);
    segment(draw_list, ImVec2(left, cy), ImVec2(right, cy), FAINT_FILL, GUIDE_STROKE);
    for (const float level : {threshold, -threshold}) {
        const float y = scope_y(level, top, bottom);
        segment(draw_list, ImVec2(left, y), ImVec2(right, y), WIDGET_FILL, GUIDE_STROKE);
    }

    if (history.size() > 1) {
        // Oldest on the left edge, newest on the right, however many there are.
        const SampleAxis axis{history, left, (right - left) / static_cast<float>(history.size() - 1), top, bottom};
        const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
        const PixelColumns columns(std::isfinite(scale) && scale > 0.0f ? scale : 1.0f, left, right);
        if (history.size() > static_cast<std::size_t>(std::max(columns.count, 0)) && !every_sample.load()) {
            clip_shading_by_column(draw_list, axis, columns);
            trace_by_column(draw_list, axis, columns, &ScopeSample::input, WIDGET_FILL, INPUT_STROKE);
            trace_by_column(draw_list, axis, columns, &ScopeSample::output, ACCENT, OUTPUT_STROKE);
        } else {
            clip_shading(draw_list, axis);
            trace(draw_list, axis, &ScopeSample::input, WIDGET_FILL, INPUT_STROKE);
            trace(draw_list, axis, &ScopeSample::output, ACCENT, OUTPUT_STROKE);
        }
    }
    draw_list.PopClipRect();
    return hovered;
}
