// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's look applied to Dear ImGui (see editor_style.h). GUI thread only.
#include "editor/editor_style.h"

#include "editor/embedded_font.h"

#include <cmath>
#include <initializer_list>

namespace {

// Both indices follow the order in which load_fonts adds the faces to the emptied atlas, so
// swapping those two calls would swap what body_font and heading_font return.
constexpr int BODY_FONT_INDEX = 0;
constexpr int HEADING_FONT_INDEX = 1;

// Not fixed by the look; small enough that a one-line tooltip stays compact.
constexpr float TOOLTIP_PADDING_ACROSS = 6.0f;
constexpr float TOOLTIP_PADDING_DOWN = 4.0f;
constexpr float TOOLTIP_ROUNDING = 4.0f;
constexpr ImU32 TRANSPARENT = rgba(0, 0, 0, 0);

void set_colour(ImGuiStyle& style, ImGuiCol index, ImU32 colour) {
    style.Colors[index] = ImGui::ColorConvertU32ToFloat4(colour);
}

void set_palette(ImGuiStyle& style) {
    // Fills every colour slot, so it has to come first; slots not set below keep ImGui's dark
    // defaults.
    ImGui::StyleColorsDark(&style);
    set_colour(style, ImGuiCol_Text, TEXT_COLOUR);
    set_colour(style, ImGuiCol_TextDisabled, TEXT_COLOUR);
    set_colour(style, ImGuiCol_WindowBg, TRANSPARENT);
    set_colour(style, ImGuiCol_ChildBg, TRANSPARENT);
    set_colour(style, ImGuiCol_PopupBg, FAINT_FILL);  // tooltips
    set_colour(style, ImGuiCol_Border, WIDGET_FILL);
    set_colour(style, ImGuiCol_BorderShadow, TRANSPARENT);
    // Rest, hovered and active share one fill, so frames and buttons keep their background during
    // interaction.
    for (const ImGuiCol index : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_Button,
                                 ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
        set_colour(style, index, WIDGET_FILL);
    }
    set_colour(style, ImGuiCol_SliderGrab, FOREGROUND_REST);
    set_colour(style, ImGuiCol_SliderGrabActive, FOREGROUND_ACTIVE);
    set_colour(style, ImGuiCol_CheckMark, FOREGROUND_REST);
    set_colour(style, ImGuiCol_Separator, FAINT_FILL);
    set_colour(style, ImGuiCol_TextSelectedBg, ACCENT);
    set_colour(style, ImGuiCol_NavHighlight, FOREGROUND_ACTIVE);
}

void load_fonts(ImGuiIO& io, float pixels_per_point) {
    ImFontAtlas& atlas = *io.Fonts;
    // Drops the fonts of an earlier call so indices start at 0 again; ImFont pointers obtained
    // before this are no longer valid.
    atlas.Clear();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are the module's, never freed
    // ImGui takes a mutable pointer but only reads the font data.
    void* data = const_cast<unsigned char*>(UBUNTU_LIGHT_TTF);
    const int size = static_cast<int>(UBUNTU_LIGHT_TTF_SIZE);
    // At a density of 2 the 13-point body is rasterised at 26 pixels, and the global scale of 0.5
    // brings it back to 13 points.
    ImFont* body = atlas.AddFontFromMemoryTTF(data, size, BODY_FONT_POINTS * pixels_per_point, &config);
    atlas.AddFontFromMemoryTTF(data, size, HEADING_FONT_POINTS * pixels_per_point, &config);
    io.FontDefault = body;
    // Glyphs at the display's density, drawn at their size in points.
    io.FontGlobalScale = 1.0f / pixels_per_point;
}

// Looks the font up on each call, so a replaced atlas leaves no stale pointer here; the size check
// covers calls made before load_fonts.
ImFont* atlas_font(int index) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    return atlas.Fonts.Size > index ? atlas.Fonts[index] : ImGui::GetFont();
}

}  // namespace

void apply_editor_style(float pixels_per_point) {
    // The density multiplies font sizes and divides the global scale, so zero, negative and
    // non-finite values become 1. NaN needs the isfinite test because it compares false with 0.
    if (!std::isfinite(pixels_per_point) || pixels_per_point <= 0.0f) pixels_per_point = 1.0f;

    ImGuiStyle& style = ImGui::GetStyle();
    // Starts from ImGui's defaults so repeated calls give the same style; it must precede
    // set_palette, whose colours it would wipe.
    style = ImGuiStyle();
    set_palette(style);
    style.ItemSpacing = ImVec2(ITEM_SPACING_ACROSS, ITEM_SPACING_DOWN);
    style.WindowPadding = ImVec2(TOOLTIP_PADDING_ACROSS, TOOLTIP_PADDING_DOWN);
    style.WindowRounding = TOOLTIP_ROUNDING;
    style.PopupRounding = TOOLTIP_ROUNDING;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;

    ImGuiIO& io = ImGui::GetIO();
    io.MouseDragThreshold = DRAG_THRESHOLD_POINTS;
    io.MouseDoubleClickTime = DOUBLE_CLICK_SECONDS;
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    load_fonts(io, pixels_per_point);
}

ImFont* body_font() { return atlas_font(BODY_FONT_INDEX); }

ImFont* heading_font() { return atlas_font(HEADING_FONT_INDEX); }
