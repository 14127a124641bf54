// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's layout (see editor_layout.h). GUI thread only.
//
// Explicit spaces move the cursor directly: they add to the item spacing that
// ImGui already puts below each item, as the spacing rules want.
#include "editor/editor_layout.h"

#include "editor/editor_style.h"
#include "editor/param_knob.h"
#include "editor/scope_view.h"
#include "editor/transfer_curve_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view HEADING = "tarnwick";
constexpr float TOP_SPACE = 8.0f;
constexpr float SECTION_SPACE = 12.0f;
constexpr float CURVE_SPACE = 8.0f;  // between the Softness column and the curve
// The displays divide by the threshold.
constexpr float THRESHOLD_FLOOR = 0.000001f;

void add_space(float height) {
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y + height));
}

// Puts the cursor where an item `width` wide is centred in `column_width` from `left`.
void centre_next(float left, float column_width, float width) {
    ImGui::SetCursorScreenPos(ImVec2(left + (column_width - width) * 0.5f, ImGui::GetCursorScreenPos().y));
}

void centred_text(std::string_view text, float left, float column_width) {
    const char* end = text.data() + text.size();
    centre_next(left, column_width, ImGui::CalcTextSize(text.data(), end).x);
    ImGui::TextUnformatted(text.data(), end);
}

// A column KNOB_CELL_WIDTH wide: the label, then the knob, each centred in it.
void knob_column(const FloatParameter& param, GestureSink& sink) {
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::BeginGroup();
    centred_text(param.name(), left, KNOB_CELL_WIDTH);
    ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
    centre_next(left, KNOB_CELL_WIDTH, KNOB_DIAMETER);
    param_knob(param, sink, KNOB_DIAMETER);
    // The column is exactly its width, however narrow or wide its label.
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    window.DC.CursorMaxPos.x = left + KNOB_CELL_WIDTH;
    ImGui::EndGroup();
}

}  // namespace

void editor_layout(ImVec2 root_min, ImVec2 root_max, const ScopeHistory& history, float clip_threshold, float softness,
                   const EditorKnobParams& params, GestureSink& sink) {
    const float left = root_min.x;
    const float width = root_max.x - root_min.x;
    const float threshold = std::max(clip_threshold, THRESHOLD_FLOOR);

    ImGui::SetCursorScreenPos(root_min);
    add_space(TOP_SPACE);
    ImGui::PushFont(heading_font());
    centred_text(HEADING, left, width);
    ImGui::PopFont();

    add_space(SECTION_SPACE);
    centre_next(left, width, SCOPE_VIEW_WIDTH);
    scope_view(history, ImVec2(SCOPE_VIEW_WIDTH, SCOPE_VIEW_HEIGHT), threshold);

    // Rows start at the column's left edge; each item sits at the row's top.
    add_space(SECTION_SPACE);
    ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
    knob_column(params.gain, sink);
    ImGui::SameLine();
    knob_column(params.clip_amount, sink);

    add_space(SECTION_SPACE);
    ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
    knob_column(params.softness, sink);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + CURVE_SPACE);
    transfer_curve_view(ImVec2(TRANSFER_CURVE_VIEW_SIZE, TRANSFER_CURVE_VIEW_SIZE), threshold, softness);
}
