// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Test support for the editor's widgets: a headless Dear ImGui context (no
// window, no renderer) fed synthetic pointer input through io, readers of the
// geometry a widget appended to the draw list, and a GestureSink that records.
// Anti-aliasing is off, so every stroke segment is one quad of four vertices
// whose two ends are the midpoints of its vertex pairs.
#pragma once

#include "editor/editor_style.h"
#include "editor/gesture_sink.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

inline constexpr float FRAME_SECONDS = 0.015f;
inline constexpr float NEAR = 0.01f;
// ImGui normalizes stroke directions with an approximate inverse square root.
inline constexpr float WIDTH_TOLERANCE = 1e-3f;
inline const ImVec2 NOWHERE(-FLT_MAX, -FLT_MAX);

// ---- Reading the draw lists -------------------------------------------------

struct ColourRun {
    ImU32 colour;
    std::vector<ImVec2> positions;
};

struct Stroke {
    std::vector<ImVec2> points;
    float width;
};

struct Box {
    ImVec2 min{FLT_MAX, FLT_MAX};
    ImVec2 max{-FLT_MAX, -FLT_MAX};
    [[nodiscard]] float centre_x() const { return (min.x + max.x) * 0.5f; }
};

// What one widget call appended to the current window's draw list.
struct Painted {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;  // relative to the first vertex

    // Consecutive vertices of one colour.
    [[nodiscard]] std::vector<ColourRun> runs() const {
        std::vector<ColourRun> result;
        for (const ImDrawVert& vertex : vertices) {
            if (result.empty() || result.back().colour != vertex.col) result.push_back({vertex.col, {}});
            result.back().positions.push_back(vertex.pos);
        }
        return result;
    }
    [[nodiscard]] std::vector<ColourRun> runs_of(ImU32 colour) const {
        std::vector<ColourRun> all = runs();
        std::erase_if(all, [colour](const ColourRun& run) { return run.colour != colour; });
        return all;
    }
};

template <typename Widget>
inline Painted capture(Widget&& widget) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const int first_vertex = list.VtxBuffer.Size;
    const int first_index = list.IdxBuffer.Size;
    widget();
    Painted painted;
    painted.vertices.assign(list.VtxBuffer.Data + first_vertex, list.VtxBuffer.Data + list.VtxBuffer.Size);
    for (int i = first_index; i < list.IdxBuffer.Size; ++i) {
        painted.indices.push_back(static_cast<ImDrawIdx>(list.IdxBuffer[i] - static_cast<ImDrawIdx>(first_vertex)));
    }
    return painted;
}

// The stroke drawn by `segments` quads starting at vertex `first` of `run`.
inline Stroke stroke(const ColourRun& run, std::size_t first, std::size_t segments) {
    EXPECT_LE(first + 4 * segments, run.positions.size());
    const auto& v = run.positions;
    const auto mid = [](ImVec2 a, ImVec2 b) { return ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); };
    Stroke result{{}, std::hypot(v[first].x - v[first + 3].x, v[first].y - v[first + 3].y)};
    for (std::size_t s = 0; s < segments; ++s) result.points.push_back(mid(v[first + 4 * s], v[first + 4 * s + 3]));
    const std::size_t last = first + 4 * (segments - 1);
    result.points.push_back(mid(v[last + 1], v[last + 2]));
    return result;
}

inline Box bounds(const std::vector<ImVec2>& positions) {
    Box box;
    for (const ImVec2& p : positions) {
        box.min = ImVec2(std::min(box.min.x, p.x), std::min(box.min.y, p.y));
        box.max = ImVec2(std::max(box.max.x, p.x), std::max(box.max.y, p.y));
    }
    return box;
}

inline void expect_near(ImVec2 actual, ImVec2 expected, float tolerance = NEAR) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// ---- A headless context ---------------------------------------------------------

class Ui {
public:
    explicit Ui(ImVec2 display = ImVec2(260.0f, 360.0f)) : context_(ImGui::CreateContext()) {
        apply_editor_style(1.0f);
        ImGuiStyle& style = ImGui::GetStyle();
        style.AntiAliasedLines = false;
        style.AntiAliasedFill = false;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        io.DeltaTime = FRAME_SECONDS;
        io.MousePos = NOWHERE;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        frame([] {});  // a window can be hovered from its second frame on
    }
    ~Ui() { ImGui::DestroyContext(context_); }
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // One frame with `content` in a root window over the whole display, set up
    // as the editor's frame sets it up.
    template <typename Content>
    void frame(Content&& content) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar(2);
        content();
        ImGui::End();
        ImGui::Render();
    }
    void idle(int frames) {
        for (int i = 0; i < frames; ++i) frame([] {});
    }
    static ImGuiIO& io() { return ImGui::GetIO(); }

private:
    ImGuiContext* context_;
};

// Records the sink's calls; optionally applies set values to one parameter,
// as a host layer that applies them before the next frame would.
class RecordingSink final : public GestureSink {
public:
    struct Call {
        char kind;  // 'b'egin, 's'et, 'e'nd
        const FloatParameter* param;
        float value;
    };
    void begin_gesture(const FloatParameter& param) override { calls.push_back({'b', &param, 0.0f}); }
    void set_normalized(const FloatParameter& param, float value) override {
        calls.push_back({'s', &param, value});
        if (applied == &param) applied->set_normalized(value);
    }
    void end_gesture(const FloatParameter& param) override { calls.push_back({'e', &param, 0.0f}); }

    [[nodiscard]] std::string kinds() const {
        std::string result;
        for (const Call& call : calls) result += call.kind;
        return result;
    }
    [[nodiscard]] float last_value() const { return calls.empty() ? -1.0f : calls.back().value; }

    std::vector<Call> calls;
    FloatParameter* applied = nullptr;
};
