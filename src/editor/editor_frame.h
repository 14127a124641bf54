// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// One editor frame: input into Dear ImGui, a GUI pass over the whole window,
// the cursor shape, the repaint decision, and painting through ImGui's OpenGL 3
// renderer. Also starting and stopping the toolkit and renderer for a window.
//
// Threading: GUI thread only. Every entry point makes the frame's own ImGui
// context current and restores the previous one, so windows of several
// instances never share toolkit state.
#pragma once

#include "editor/damage_area.h"
#include "editor/editor_window.h"
#include "editor/flush_batches.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The area the GUI pass lays out in: the whole window, in points.
struct RootArea {
    ImVec2 min;
    ImVec2 max;
};

// What the pass draws; called once per frame inside the root window. Returns
// whether what it draws differs from the previous call (new data, not input).
// `rest` runs instead in frames whose window cannot be seen: it keeps the data
// current without drawing, so the first picture after them shows the present.
class FrameContent {
public:
    virtual bool update(const RootArea& root) = 0;
    virtual void rest() = 0;

protected:
    ~FrameContent() = default;
};

// The toolkit's wish for a new picture after a pass.
struct RepaintRequest {
    enum class Kind : std::uint8_t { Nothing, Now, After };
    Kind kind = Kind::Nothing;
    EditorClock::duration delay{};  // for After
};

struct RepaintDecision {
    bool paint = false;
    std::optional<EditorClock::time_point> schedule;  // the pending repaint afterwards
};

// The repaint rule: a due schedule paints; else an immediate request paints;
// else a delayed request replaces the schedule when now + delay is representable.
[[nodiscard]] RepaintDecision decide_repaint(std::optional<EditorClock::time_point> schedule,
                                             EditorClock::time_point now, RepaintRequest request) noexcept;

// ImGui 1.86 has no repaint requests of its own; these derive one from its
// state after a pass. A changed picture (input now or in the previous frame,
// a window that was still settling, or content not painted since it changed)
// or a held item ask for a paint now; a hover whose tooltip is not yet due, or
// a press not yet a drag, ask for one when that time comes.
[[nodiscard]] RepaintRequest toolkit_repaint_request(bool picture_changed);
// Whether the next frame will look different without input: a new window
// (a tooltip) is hidden in its first frame while it sizes itself.
[[nodiscard]] bool toolkit_settling();

// The log line's two kinds of error text when the renderer cannot start.
inline constexpr std::string_view CONTEXT_UNAVAILABLE_TEXT = "the editor window's OpenGL 3.2 context was not available";
[[nodiscard]] std::string painter_error_text(std::string_view renderer_message);
[[nodiscard]] std::string renderer_failure_message(std::string_view error_text);

class EditorFrame {
public:
    struct Stats {
        std::uint64_t frames = 0;
        std::uint64_t paints = 0;
        std::uint64_t hidden_frames = 0;  // of `frames`: the window could not be seen
    };

    // Creates the ImGui context and starts the renderer in `window`'s context.
    // On failure logs the renderer error and returns null; nothing is left behind.
    [[nodiscard]] static std::unique_ptr<EditorFrame> start(EditorWindow& window,
                                                            std::optional<float> host_scale_factor,
                                                            EditorClock::time_point created);
    // Stops the renderer (in the window's context) and the toolkit. The window
    // must still exist.
    ~EditorFrame();
    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

    // Runs one frame at `now`. While the window cannot be seen the frame only
    // reads the window's events and lets the content rest: no toolkit pass,
    // no GL; the next frame in which it can be seen paints.
    void run(EditorClock::time_point now, FrameContent& content);

    [[nodiscard]] float pixels_per_point() const noexcept;
    [[nodiscard]] Stats stats() const noexcept { return stats_; }
    // Called with the window's context current just after a paint, before the
    // picture is presented (tests read the picture back there).
    void set_paint_observer(std::function<void(PixelSize)> observer) { paint_observer_ = std::move(observer); }

private:
    EditorFrame(EditorWindow& window, ImGuiContext* context, std::optional<float> host_scale_factor,
                EditorClock::time_point created) noexcept;
    void paint(PixelSize size);

    EditorWindow& window_;
    ImGuiContext* context_;
    std::optional<float> host_scale_factor_;
    EditorClock::time_point created_;
    std::optional<EditorClock::time_point> last_frame_;
    std::optional<EditorClock::time_point> schedule_;
    bool changes_next_frame_ = true;  // the first frame paints
    bool content_unpainted_ = false;  // the content changed since the last paint
    float font_pixels_per_point_ = 0.0f;
    Stats stats_;
    std::function<void(PixelSize)> paint_observer_;
    std::optional<FlushBatches> batches_;  // with Mesa's software rasteriser
    DamageArea damage_;
    ImVector<ImDrawCmd> kept_commands_;
};
