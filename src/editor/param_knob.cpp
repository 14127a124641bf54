// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The parameter knob (see param_knob.h). GUI thread only.
//
// A drag is ImGui's active item held with a mouse button once the press has
// moved past io.MouseDragThreshold or been held longer than DRAG_HOLD_SECONDS.
// Its first frame is the first in which the active item is not yet marked
// edited; its end is ImGui's "deactivated after edit" signal.
#include "editor/param_knob.h"

#include "editor/editor_style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr float START_ANGLE = 2.3561945f;  // 3π/4: lower left
constexpr float SWEEP = 4.712389f;         // 3π/2, clockwise on screen
constexpr float TRACK_END = 0.70710677f;   // the track's last point, lower right
constexpr float DISC_RADIUS = 0.72f;       // of the knob's radius
constexpr float POINTER_LENGTH = 0.62f;
constexpr float ARC_STROKE = 3.0f;
constexpr float POINTER_STROKE = 2.0f;
constexpr float GRID = 32.0f;  // positions snap to 1/32 point

// Any button drags: the knob follows the toolkit's drag, whichever button it is.
constexpr ImGuiButtonFlags BUTTONS =
    ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle;

float snap(float value) noexcept { return std::round(value * GRID) / GRID; }

ImVec2 on_circle(ImVec2 centre, float radius, float angle) noexcept {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// The first 48 points at equal steps over `sweep`, then `last`, given exactly.
KnobArc arc(ImVec2 centre, float radius, float sweep, ImVec2 last) noexcept {
    KnobArc points{};
    for (int i = 0; i < KNOB_ARC_SEGMENTS; ++i) {
        const float step = static_cast<float>(i) / static_cast<float>(KNOB_ARC_SEGMENTS);
        points[static_cast<std::size_t>(i)] = on_circle(centre, radius, START_ANGLE + step * sweep);
    }
    points[KNOB_ARC_SEGMENTS] = last;
    return points;
}

void stroke(ImDrawList& draw_list, const KnobArc& points, ImU32 colour, float thickness) {
    for (const ImVec2& point : points) draw_list.PathLineTo(point);
    draw_list.PathStroke(colour, ImDrawFlags_None, thickness);
}

// Whether the press holding the active item counts as a drag by now.
bool drag_recognised(const ImGuiIO& io, int button) noexcept {
    const float threshold = io.MouseDragThreshold;
    return io.MouseDragMaxDistanceSqr[button] > threshold * threshold ||
           io.MouseDownDuration[button] > DRAG_HOLD_SECONDS;
}

void draw(ImDrawList& draw_list, ImVec2 centre, float radius, float v, ImU32 foreground) {
    draw_list.AddCircleFilled(centre, DISC_RADIUS * radius, WIDGET_FILL);
    stroke(draw_list, knob_track_points(centre, radius), WIDGET_FILL, ARC_STROKE);
    stroke(draw_list, knob_value_arc_points(centre, radius, v), foreground, ARC_STROKE);
    draw_list.PathLineTo(centre);
    draw_list.PathLineTo(knob_pointer_end(centre, radius, v));
    draw_list.PathStroke(foreground, ImDrawFlags_None, POINTER_STROKE);
}

}  // namespace

KnobArc knob_track_points(ImVec2 centre, float radius) noexcept {
    return arc(centre, radius, SWEEP, ImVec2(centre.x + radius * TRACK_END, centre.y + radius * TRACK_END));
}

KnobArc knob_value_arc_points(ImVec2 centre, float radius, float v) noexcept {
    return arc(centre, radius, v * SWEEP, on_circle(centre, radius, START_ANGLE + v * SWEEP));
}

ImVec2 knob_pointer_end(ImVec2 centre, float radius, float v) noexcept {
    return on_circle(centre, POINTER_LENGTH * radius, START_ANGLE + v * SWEEP);
}

bool param_knob(const FloatParameter& param, GestureSink& sink, float diameter) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;

    const std::string_view name = param.name();
    const ImGuiID id = window->GetID(name.data(), name.data() + name.size());
    const ImVec2 origin(snap(window->DC.CursorPos.x), snap(window->DC.CursorPos.y));
    const ImRect rect(origin, ImVec2(origin.x + diameter, origin.y + diameter));
    ImGui::ItemSize(rect.GetSize());
    if (!ImGui::ItemAdd(rect, id)) return false;

    // The button holding the knob, read before ButtonBehavior lets go on release.
    const int held_button = g.ActiveId == id && g.ActiveIdSource == ImGuiInputSource_Mouse ? g.ActiveIdMouseButton : -1;
    bool hovered = false;
    bool held = false;
    const bool clicked = ImGui::ButtonBehavior(rect, id, &hovered, &held, BUTTONS);
    bool sent = false;
    // While a drag goes on, the knob shows the value it sent last: a host may
    // take it only at its next flush or process call, perhaps never.
    std::optional<float> dragged;

    if (held && g.ActiveIdSource == ImGuiInputSource_Mouse && drag_recognised(io, g.ActiveIdMouseButton)) {
        const bool first_frame = !g.ActiveIdHasBeenEditedBefore;
        if (first_frame) sink.begin_gesture(param);
        const float factor = io.KeyShift ? KNOB_FINE_DRAG_FACTOR : KNOB_DRAG_FACTOR;
        // Each frame moves on from the value this drag sent last (kept in the
        // toolkit's per-widget storage), not from the parameter: a host may
        // apply the values only at its next flush, and starting again from the
        // old value every frame would lose the drag.
        ImGuiStorage& storage = *ImGui::GetStateStorage();
        const float base =
            first_frame ? param.unmodulated_normalized() : storage.GetFloat(id, param.unmodulated_normalized());
        const float value = std::clamp(base - io.MouseDelta.y * factor, 0.0f, 1.0f);
        storage.SetFloat(id, value);
        dragged = value;
        sink.set_normalized(param, value);
        ImGui::MarkItemEdited(id);
        sent = true;
    }

    const bool drag_ended = ImGui::IsItemDeactivatedAfterEdit();
    if (drag_ended) sink.end_gesture(param);

    // A release that ends a drag is no click, so never half of a double click.
    if (clicked && !drag_ended && held_button == ImGuiMouseButton_Left &&
        io.MouseClickedLastCount[ImGuiMouseButton_Left] == 2) {
        sink.begin_gesture(param);
        sink.set_normalized(param, param.default_normalized());
        sink.end_gesture(param);
        sent = true;
    }

    if (window->ClipRect.Overlaps(rect)) {
        const bool keyboard_focus = g.NavId == id && !g.NavDisableHighlight;
        const ImU32 foreground = foreground_colour(held || clicked || keyboard_focus, hovered);
        const ImVec2 centre((rect.Min.x + rect.Max.x) * 0.5f, (rect.Min.y + rect.Max.y) * 0.5f);
        draw(*window->DrawList, centre, diameter * 0.5f, dragged.value_or(param.unmodulated_normalized()), foreground);
    }

    IMGUI_TEST_ENGINE_ITEM_INFO(id, std::string(name).c_str(), g.LastItemData.StatusFlags);

    // The effective value: the unmodulated one moved by the host's modulation.
    const float shown = dragged ? FloatParameter::modulated(*dragged, param.modulation_offset()) : param.normalized();
    const std::string value_text = param.value_text(shown, true);
    if (ImGui::IsItemHovered() && !held && g.HoveredIdNotActiveTimer >= TOOLTIP_DELAY_SECONDS) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(value_text.c_str());
        ImGui::EndTooltip();
    }
    return sent;
}
