// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's fixed look: the dark palette, spacing, pointer rules and the two
// sizes of Ubuntu Light, applied to the current Dear ImGui context.
//
// Threading: GUI thread only (apply_editor_style touches the current context).
#pragma once

#include <imgui.h>

#include <cstdint>

// ImGui's packed colour (IM_COL32 layout: red in the low byte), not premultiplied.
[[nodiscard]] constexpr ImU32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) noexcept {
    return static_cast<ImU32>(r) | (static_cast<ImU32>(g) << 8) | (static_cast<ImU32>(b) << 16) |
           (static_cast<ImU32>(a) << 24);
}

// The palette. The window itself is cleared to WINDOW_BACKGROUND by the window
// layer; the GUI paints no background of its own.
inline constexpr ImU32 WINDOW_BACKGROUND = rgba(0, 0, 0, 255);
inline constexpr ImU32 TEXT_COLOUR = rgba(140, 140, 140, 255);
inline constexpr ImU32 WIDGET_FILL = rgba(60, 60, 60, 255);  // interactive at rest; the displays' guide
inline constexpr ImU32 FOREGROUND_REST = rgba(180, 180, 180, 255);
inline constexpr ImU32 FOREGROUND_HOVERED = rgba(240, 240, 240, 255);
inline constexpr ImU32 FOREGROUND_ACTIVE = rgba(255, 255, 255, 255);
inline constexpr ImU32 FAINT_FILL = rgba(27, 27, 27, 255);          // non-interactive; the displays' faint line
inline constexpr ImU32 EXTREME_BACKGROUND = rgba(10, 10, 10, 255);  // display backgrounds
inline constexpr ImU32 ACCENT = rgba(0, 92, 128, 255);              // selection accent; traces
// The accent at opacity 60/255. ImGui blends unpremultiplied colours, so this
// paints what the premultiplied (0, 22, 30, 60) paints, before byte rounding.
inline constexpr ImU32 CLIP_SHADING = rgba(0, 92, 128, 60);

// Item spacing: across a row, down a column.
inline constexpr float ITEM_SPACING_ACROSS = 8.0f;
inline constexpr float ITEM_SPACING_DOWN = 3.0f;

// Pointer rules. A press becomes a drag after moving more than this far from
// where it went down...
inline constexpr float DRAG_THRESHOLD_POINTS = 6.0f;
// ...or after being held longer than this.
inline constexpr float DRAG_HOLD_SECONDS = 0.8f;
// A click this soon after the previous one is a double click.
inline constexpr float DOUBLE_CLICK_SECONDS = 0.3f;
// A tooltip shows once the pointer has rested on its item this long.
inline constexpr float TOOLTIP_DELAY_SECONDS = 0.5f;

inline constexpr float BODY_FONT_POINTS = 13.0f;     // labels and tooltips
inline constexpr float HEADING_FONT_POINTS = 18.0f;  // the product name

// Sets the current context's style, pointer rules and fonts for a display of
// `pixels_per_point`: glyphs are rasterised at that density and scaled back to
// points. Replaces the font atlas, so a renderer must rebuild its font texture
// afterwards. The font bytes stay owned by the module.
void apply_editor_style(float pixels_per_point);

// The fonts apply_editor_style added, or ImGui's default font before it ran.
[[nodiscard]] ImFont* body_font();
[[nodiscard]] ImFont* heading_font();

// The foreground of an interactive element in its interaction state.
[[nodiscard]] constexpr ImU32 foreground_colour(bool active, bool hovered) noexcept {
    return active ? FOREGROUND_ACTIVE : hovered ? FOREGROUND_HOVERED : FOREGROUND_REST;
}
