// The scope view (see scope_view.h). GUI thread only.
#include "editor/scope_view.h"

#include "editor/editor_style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr float FULL_SCALE = 1.1f;
constexpr float CORNER_RADIUS = 4.0f;
constexpr float GUIDE_STROKE = 1.0f;
constexpr float INPUT_STROKE = 1.0f;
constexpr float OUTPUT_STROKE = 1.5f;
// Two triangles over a quad's four vertices: (first, second, third), (first, third, fourth).
constexpr ImDrawIdx QUAD_CORNERS[] = {0, 1, 2, 0, 2, 3};

// A straight segment through exactly the given points; ImDrawList::AddLine
// would shift it by half a point.
void segment(ImDrawList& draw_list, ImVec2 from, ImVec2 to, ImU32 colour, float thickness) {
    draw_list.PathLineTo(from);
    draw_list.PathLineTo(to);
    draw_list.PathStroke(colour, ImDrawFlags_None, thickness);
}

// One quad per pair of neighbours, vertices not shared, so each quad spans
// exactly the gap between the traces at its two samples.
void clip_shading(ImDrawList& draw_list, std::span<const ScopeSample> history, float left, float dx, float top,
                  float bottom) {
    const std::size_t quads = history.size() - 1;
    draw_list.PrimReserve(static_cast<int>(quads * 6), static_cast<int>(quads * 4));
    const ImVec2 uv = draw_list._Data->TexUvWhitePixel;
    for (std::size_t i = 0; i < quads; ++i) {
        const float x0 = left + static_cast<float>(i) * dx;
        const float x1 = left + static_cast<float>(i + 1) * dx;
        const auto first = static_cast<ImDrawIdx>(draw_list._VtxCurrentIdx);
        draw_list.PrimWriteVtx(ImVec2(x0, scope_y(history[i].input, top, bottom)), uv, CLIP_SHADING);
        draw_list.PrimWriteVtx(ImVec2(x1, scope_y(history[i + 1].input, top, bottom)), uv, CLIP_SHADING);
        draw_list.PrimWriteVtx(ImVec2(x1, scope_y(history[i + 1].output, top, bottom)), uv, CLIP_SHADING);
        draw_list.PrimWriteVtx(ImVec2(x0, scope_y(history[i].output, top, bottom)), uv, CLIP_SHADING);
        for (const ImDrawIdx corner : QUAD_CORNERS) draw_list.PrimWriteIdx(static_cast<ImDrawIdx>(first + corner));
    }
}

void trace(ImDrawList& draw_list, std::span<const ScopeSample> history, float ScopeSample::*value, float left, float dx,
           float top, float bottom, ImU32 colour, float thickness) {
    for (std::size_t i = 0; i < history.size(); ++i) {
        draw_list.PathLineTo(ImVec2(left + static_cast<float>(i) * dx, scope_y(history[i].*value, top, bottom)));
    }
    draw_list.PathStroke(colour, ImDrawFlags_None, thickness);
}

}  // namespace

float scope_y(float value, float top, float bottom) noexcept {
    const float centre = (top + bottom) * 0.5f;
    return centre - std::clamp(value / FULL_SCALE, -1.0f, 1.0f) * (bottom - top) * 0.5f;
}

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
        const float dx = (right - left) / static_cast<float>(history.size() - 1);
        clip_shading(draw_list, history, left, dx, top, bottom);
        trace(draw_list, history, &ScopeSample::input, left, dx, top, bottom, WIDGET_FILL, INPUT_STROKE);
        trace(draw_list, history, &ScopeSample::output, left, dx, top, bottom, ACCENT, OUTPUT_STROKE);
    }
    draw_list.PopClipRect();
    return hovered;
}
