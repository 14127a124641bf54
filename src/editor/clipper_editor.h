// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClipperEditor: the per-instance editor object, created with the plug-in
// instance and kept until it is destroyed. It opens the editor window in a
// host's parent window, reports the editor's size, takes the host's scale
// factor, and runs the per-frame update (drain the scope, lay out the window).
// EditorWindowHandle owns one open window; dropping it closes the window.
//
// Threading: everything here runs on the host's GUI thread, except
// editor_size and set_scale_factor, which only touch EditorState's atomic
// cells and may be called from any thread. The scope history's lock is taken
// only on the GUI thread, around each frame's update.
#pragma once

#include "editor/editor_window.h"
#include "editor/gesture_sink.h"
#include "lib/clipper_params.h"
#include "scope/scope_history.h"
#include "scope/scope_reader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ClipperPlugin;
class OpenEditorWindow;
struct RootArea;

// The window's pixel size for a logical size at `scale` pixels per point:
// each dimension rounded to the nearest whole number, limited to 0 … 2^31 − 1.
[[nodiscard]] PixelSize window_pixel_size(EditorSize logical, float scale) noexcept;

class EditorWindowHandle {
public:
    EditorWindowHandle() noexcept;  // empty: no window
    EditorWindowHandle(EditorWindowHandle&& other) noexcept;
    EditorWindowHandle& operator=(EditorWindowHandle&& other) noexcept;
    ~EditorWindowHandle();  // closes the window, if any
    EditorWindowHandle(const EditorWindowHandle&) = delete;
    EditorWindowHandle& operator=(const EditorWindowHandle&) = delete;

    [[nodiscard]] explicit operator bool() const noexcept { return window_ != nullptr; }
    // Closes the window now: `open` turns false first, then the renderer, the
    // toolkit, the GL context and the window go. The handle becomes empty.
    void close() noexcept;

    // One frame. Call every 15 ms from the host's timer where the window has
    // no timer of its own (X11); the Win32 window runs frames from its own timer.
    void tick(EditorClock::time_point now);
    // The descriptor to watch for readability (X11), or -1.
    [[nodiscard]] int event_fd() const noexcept;
    // Reads the window's pending events; call when event_fd is readable.
    void on_fd_ready();

    [[nodiscard]] PixelSize window_size() const noexcept;
    // The window's system handle (X11 Window id, Win32 HWND); 0 when empty.
    [[nodiscard]] std::uintptr_t native_window() const noexcept;
    [[nodiscard]] float pixels_per_point() const noexcept;
    // Shows or hides the window inside its parent (CLAP's show and hide).
    void set_shown(bool shown);

    // Frames run, pictures painted, and frames the window could not be seen,
    // since the window opened.
    [[nodiscard]] std::uint64_t frame_count() const noexcept;
    [[nodiscard]] std::uint64_t paint_count() const noexcept;
    [[nodiscard]] std::uint64_t hidden_frame_count() const noexcept;
    // Called after each paint with the window's GL context current, before the
    // picture is presented: tests read pixels there.
    void set_paint_observer(std::function<void(PixelSize)> observer);

private:
    friend class ClipperEditor;
    explicit EditorWindowHandle(std::unique_ptr<OpenEditorWindow> window) noexcept;

    std::unique_ptr<OpenEditorWindow> window_;
};

class ClipperEditor : public std::enable_shared_from_this<ClipperEditor> {
    struct Key {};

public:
    [[nodiscard]] static std::shared_ptr<ClipperEditor> create(std::shared_ptr<ClipperParams> params,
                                                               std::shared_ptr<ScopeReader> scope_reader);
    [[nodiscard]] static std::shared_ptr<ClipperEditor> create(const ClipperPlugin& plugin);
    ClipperEditor(Key, std::shared_ptr<ClipperParams> params, std::shared_ptr<ScopeReader> scope_reader);

    // Opens the window in `parent`. The sink must outlive the returned handle.
    // An empty handle when the window cannot be made (a bad parent, no display,
    // no GL context, the renderer failed: logged) or a window is already open.
    [[nodiscard]] EditorWindowHandle open_editor(ParentWindow parent, GestureSink& sink);

    // The logical size in points, as persisted.
    [[nodiscard]] EditorSize editor_size() const noexcept;
    // Refused (false, no change) while a window is open, and for a factor
    // that is not a finite positive number.
    bool set_scale_factor(float factor) noexcept;

    // Drains the scope into `history` and trims it; whether the history changed.
    // Also the whole update of a frame whose window cannot be seen, so the
    // ring never fills and the history is current when drawing resumes.
    bool drain_scope(ScopeHistory& history);
    // The per-frame update: drains the scope into `history`, trims it, reads
    // the clip threshold and softness once, and lays out the window in `root`.
    // Returns whether what it draws differs from the previous update: the
    // history changed, or a parameter's value or modulation did.
    bool editor_update(const RootArea& root, GestureSink& sink, ScopeHistory& history);

    // The frame's exclusive access to the history.
    [[nodiscard]] std::unique_lock<std::mutex> lock_history() { return std::unique_lock(history_mutex_); }
    [[nodiscard]] ScopeHistory& history_locked() noexcept { return history_; }
    // Copies the history under its lock (tests, diagnostics).
    [[nodiscard]] ScopeHistory copy_history();

    [[nodiscard]] const std::shared_ptr<ClipperParams>& params() const noexcept { return params_; }
    [[nodiscard]] const std::shared_ptr<EditorState>& editor_state() const noexcept { return state_; }

private:
    // The parameter values a picture depends on: each knob draws the
    // unmodulated value and writes the effective one; the displays draw the
    // effective clip amount and softness.
    struct ShownValues {
        std::array<float, 3> unmodulated{};
        std::array<float, 3> effective{};
        bool operator==(const ShownValues&) const = default;
    };
    [[nodiscard]] ShownValues shown_values() const noexcept;

    std::shared_ptr<ClipperParams> params_;
    std::shared_ptr<ScopeReader> scope_reader_;
    std::shared_ptr<EditorState> state_;
    std::mutex history_mutex_;
    ScopeHistory history_;
    ShownValues shown_;  // as the previous update read them; GUI thread only
};
