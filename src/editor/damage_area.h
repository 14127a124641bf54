// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Which part of the window a paint must redraw, from the draw commands of this
// paint and of the previous one. When only commands under one clip rectangle
// changed (the scope while audio plays) and no other command reaches into that
// rectangle, clearing it and drawing just its commands over the previous
// picture gives the very pixels a whole paint would; everything else keeps
// what it showed.
//
// Threading: GUI thread, between ImGui::Render() and the renderer's draw.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>

// A clip rectangle in window pixels, as the renderer's scissor takes it
// (origin at the bottom left).
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class DamageArea {
public:
    // Notes the commands of `data` (one draw list, ImGui's vertex layout) and
    // returns the one clip rectangle outside which they draw what the previous
    // call's did; nothing when the whole window must be painted. `previous_kept`:
    // the window still shows the previous call's picture in its back buffer.
    [[nodiscard]] std::optional<ImVec4> compare(const ImDrawData& data, bool previous_kept);
    // Forgets the previous picture: the next call answers nothing.
    void forget() noexcept { commands_.resize(0); }

private:
    struct Command {
        ImVec4 clip;
        ImTextureID texture;
        unsigned elements;
        std::uint64_t hash;  // of the indices and vertices it draws
        ImVec4 bounds;       // of its vertices, in points
    };
    ImVector<Command> commands_;
    ImVector<Command> previous_;
    ImVec2 display_size_;
    ImVec2 scale_;
};

// The scissor box the renderer gives a command clipped to `clip` (points) in
// a framebuffer `height` pixels high at `scale` pixels per point.
[[nodiscard]] PixelBox scissor_box(const ImVec4& clip, ImVec2 scale, int height) noexcept;

// Keeps the commands of `data` clipped to `clip` and drops the others.
void keep_commands_clipped_to(ImDrawData& data, const ImVec4& clip, ImVector<ImDrawCmd>& scratch);
