// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The part of the window a paint must redraw (see damage_area.h). GUI thread only.
#include "editor/damage_area.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Geometry of other commands this close to the area (points) counts as reaching into it.
constexpr float MARGIN = 2.0f;

// Exact float comparison is enough here, since unchanged layout repeats the same values; a NaN
// never matches, which leads to a whole paint.
bool same(const ImVec4& a, const ImVec4& b) noexcept { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Touching counts only below the margin: an area ending at 20 is reached by bounds starting at
// 21.9, not by 22. The inverted bounds of an empty command never overlap.
bool overlaps(const ImVec4& a, const ImVec4& b) noexcept {
    return a.x < b.z + MARGIN && b.x < a.z + MARGIN && a.y < b.w + MARGIN && b.y < a.w + MARGIN;
}

// Order matters to the result. The multiply carries differences only upwards, so the shift folds
// high bits back down.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) noexcept {
    hash ^= value;
    hash *= 0x100000001b3ULL;
    return hash ^ (hash >> 29);
}

// Widened to 64 bits so callers can shift a second float into the upper half.
std::uint64_t bits(float value) noexcept {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

}  // namespace

std::optional<ImVec4> DamageArea::compare(const ImDrawData& data, bool previous_kept) {
    // The last call's commands become the reference, and both buffers keep their capacity. An
    // early return below leaves `commands_` empty, so the next call finds no partial record to
    // trust.
    previous_.swap(commands_);
    commands_.resize(0);
    const bool same_display = data.DisplaySize.x == display_size_.x && data.DisplaySize.y == display_size_.y &&
                              data.FramebufferScale.x == scale_.x && data.FramebufferScale.y == scale_.y;
    display_size_ = data.DisplaySize;
    scale_ = data.FramebufferScale;
    // Another window (a tooltip) may lie over anything: such pictures are painted whole.
    if (data.CmdListsCount != 1) return std::nullopt;
    const ImDrawList& list = *data.CmdLists[0];
    for (const ImDrawCmd& command : list.CmdBuffer) {
        // A callback's drawing can't be hashed or bounded.
        if (command.UserCallback != nullptr) {
            commands_.resize(0);
            return std::nullopt;
        }
        // Bounds start inverted so the first vertex sets all four sides.
        Command noted{command.ClipRect, command.TextureId, command.ElemCount, 0xcbf29ce484222325ULL,
                      ImVec4(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX)};
        for (unsigned i = 0; i < command.ElemCount; ++i) {
            const unsigned index = list.IdxBuffer[static_cast<int>(command.IdxOffset + i)];
            const ImDrawVert& vertex = list.VtxBuffer[static_cast<int>(command.VtxOffset + index)];
            noted.hash = mix(noted.hash, index);
            noted.hash = mix(noted.hash, bits(vertex.pos.x) | bits(vertex.pos.y) << 32);
            noted.hash = mix(noted.hash, bits(vertex.uv.x) | bits(vertex.uv.y) << 32);
            noted.hash = mix(noted.hash, vertex.col);
            noted.bounds = ImVec4(std::min(noted.bounds.x, vertex.pos.x), std::min(noted.bounds.y, vertex.pos.y),
                                  std::max(noted.bounds.z, vertex.pos.x), std::max(noted.bounds.w, vertex.pos.y));
        }
        commands_.push_back(noted);
    }
    // Tested only after noting everything, so the next call has a full reference even when this
    // one answers nothing.
    if (!previous_kept || !same_display || previous_.Size != commands_.Size) return std::nullopt;
    std::optional<ImVec4> area;
    for (int i = 0; i < commands_.Size; ++i) {
        const Command& now = commands_[i];
        const Command& before = previous_[i];
        if (!same(now.clip, before.clip) || now.texture != before.texture) return std::nullopt;
        if (now.elements == before.elements && now.hash == before.hash) continue;
        // Several commands may change, but only under one shared clip.
        if (area && !same(*area, now.clip)) return std::nullopt;
        area = now.clip;
    }
    if (!area || (area->x <= 0.0f && area->y <= 0.0f && area->z >= display_size_.x && area->w >= display_size_.y)) {
        return std::nullopt;
    }
    // Clearing the area would erase whatever other commands drew there, and they won't be redrawn.
    for (const Command& command : commands_) {
        if (!same(command.clip, *area) && command.elements > 0 && overlaps(command.bounds, *area)) return std::nullopt;
    }
    return area;
}

PixelBox scissor_box(const ImVec4& clip, ImVec2 scale, int height) noexcept {
    // As the renderer computes each command's scissor.
    const ImVec2 min(clip.x * scale.x, clip.y * scale.y);
    const ImVec2 max(clip.z * scale.x, clip.w * scale.y);
    // With clip (10, 20, 110, 70), scale 2 and height 400, the box is x 20, y 400 − 140 = 260, 200
    // wide, 100 high.
    return {static_cast<int>(min.x), static_cast<int>(static_cast<float>(height) - max.y),
            static_cast<int>(max.x - min.x), static_cast<int>(max.y - min.y)};
}

void keep_commands_clipped_to(ImDrawData& data, const ImVec4& clip, ImVector<ImDrawCmd>& scratch) {
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        scratch.resize(0);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (same(command.ClipRect, clip)) scratch.push_back(command);
        }
        // The old buffer goes to `scratch` for reuse; vertices and indices stay put, so the kept
        // commands' offsets remain valid.
        list.CmdBuffer.swap(scratch);
    }
}
