// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor window layer: the small interface each platform (X11 + GLX,
// Win32 + WGL) implements for one editor window — a child window of the host's
// window with an OpenGL 3.2 core context, its DPI, input gathered into Dear
// ImGui's io, the cursor shape and the clipboard.
//
// Threading: a window and everything it touches live on the host's GUI thread,
// the thread that created it; nothing here may be called from another thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

using EditorClock = std::chrono::steady_clock;

// One frame every 15 ms, driven by the window's own timer (Win32) or by the
// host's timer through EditorWindowHandle::tick (X11).
inline constexpr std::chrono::milliseconds FRAME_INTERVAL{15};
// The DPI at which one point is one pixel; also the answer when the system
// cannot tell.
inline constexpr float BASE_DPI = 96.0f;
inline constexpr const char* EDITOR_TITLE = "tarnwick";

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The host's parent window: an X11 Window id or a Win32 HWND.
struct ParentWindow {
    std::uintptr_t native = 0;
};

// Input that arrived between two frames, in platform-neutral terms. Presses
// that end before the next frame still reach the toolkit as one frame down,
// so a quick click is never lost between two frames.
class InputCollector {
public:
    static constexpr int BUTTON_COUNT = 5;  // left, right, middle, back, forward

    void pointer_moved(float x_pixels, float y_pixels) noexcept;
    void pointer_left() noexcept;
    void button(int index, bool down) noexcept;
    void wheel(float dx, float dy) noexcept;  // in notches, positive up and left
    void key(ImGuiKey key, bool down) noexcept;
    void modifiers(bool ctrl, bool shift, bool alt, bool super) noexcept;
    void text(unsigned int codepoint);
    void focus(bool focused);
    // Something other than input needs a new picture (an expose, a resize).
    void invalidate() noexcept { pending_ = true; }

    // Moves everything gathered into `io` (points = pixels / `pixels_per_point`)
    // and returns whether anything arrived since the previous call.
    bool apply_to(ImGuiIO& io, float pixels_per_point);

    // Sets the key map this collector's key indices follow; once per context.
    static void configure(ImGuiIO& io) noexcept;

private:
    ImVec2 pointer_{-FLT_MAX, -FLT_MAX};  // pixels; -FLT_MAX: outside
    std::array<bool, BUTTON_COUNT> held_{};
    std::array<bool, BUTTON_COUNT> pressed_{};  // went down since the last frame
    std::array<bool, ImGuiKey_COUNT> keys_held_{};
    std::array<bool, ImGuiKey_COUNT> keys_pressed_{};
    float wheel_x_ = 0.0f;
    float wheel_y_ = 0.0f;
    bool ctrl_ = false, shift_ = false, alt_ = false, super_ = false;
    ImVector<unsigned int> text_;
    ImVector<bool> focus_events_;
    bool pending_ = false;
};

// Calls from a window to the frame loop that drives it.
class EditorWindowClient {
public:
    // The window's own frame timer fired (platforms whose timer is the window's).
    virtual void on_frame_timer(EditorClock::time_point now) = 0;

protected:
    ~EditorWindowClient() = default;
};

struct WindowRequest {
    ParentWindow parent;
    PixelSize size;  // at creation
    // Without a host scale factor the window follows the system DPI: when it
    // is not 96, the client area becomes logical size × DPI / 96.
    bool follow_system_dpi = true;
    float logical_width = 0.0f;
    float logical_height = 0.0f;
};

class EditorWindow {
public:
    virtual ~EditorWindow() = default;

    // False when the OpenGL 3.2 core context could not be created; the window
    // is then of no use but may still be destroyed normally.
    [[nodiscard]] virtual bool has_context() const noexcept = 0;
    // Makes the window's context current on this thread unless it already is,
    // remembering another context that was current; `release_current` puts
    // that one back, or else leaves ours current for the next frame. Hosts
    // may draw with GL too.
    virtual bool make_current() noexcept = 0;
    virtual void release_current() noexcept = 0;
    virtual void swap_buffers() noexcept = 0;
    // Whether the back buffer still holds the picture presented last, so a
    // paint may redraw only what changed.
    [[nodiscard]] virtual bool keeps_picture() const noexcept = 0;

    [[nodiscard]] virtual PixelSize size() const noexcept = 0;
    // The system's handle of the window: an X11 Window id or a Win32 HWND.
    [[nodiscard]] virtual std::uintptr_t native_window() const noexcept = 0;
    // The window's current DPI (96 where the system cannot tell).
    [[nodiscard]] virtual float dpi() const noexcept = 0;

    // Reads what the system has queued for the window without waiting.
    virtual void process_events() = 0;
    // Hands the input that arrived since the previous call to `io` (points =
    // pixels / `pixels_per_point`); true when anything arrived. Each frame
    // processes events first.
    virtual bool collect_input(ImGuiIO& io, float pixels_per_point) = 0;

    // Whether anything of the window can be seen: it and every ancestor are
    // mapped (shown), it is not fully covered (X11), and its top-level window
    // is not minimised (Win32). As of the last process_events; answering
    // costs no wait on the system, except one round trip (X11) after the
    // window or an ancestor was mapped, unmapped or reparented.
    [[nodiscard]] virtual bool visible() noexcept = 0;
    // Shows or hides the window itself inside its parent (the host's show
    // and hide calls); a hidden window is not visible().
    virtual void set_shown(bool shown) = 0;
    virtual void set_cursor(ImGuiMouseCursor cursor) = 0;
    virtual void set_clipboard_text(const char* text) = 0;
    // Null when the clipboard holds no text. Valid until the next call.
    [[nodiscard]] virtual const char* clipboard_text() = 0;

    // Starts the window's own frame timer where the platform has one; on X11
    // the host's timer drives frames instead and this does nothing.
    virtual void start_frame_timer(EditorWindowClient& client) = 0;
    // The file descriptor the host should watch for events (X11), or -1.
    [[nodiscard]] virtual int event_fd() const noexcept = 0;
};

// Creates this platform's window for `request`. On failure returns null and
// puts the reason into `error`. A window whose GL context failed is returned
// (has_context() false), so the caller can report that failure itself.
[[nodiscard]] std::unique_ptr<EditorWindow> create_editor_window(const WindowRequest& request, std::string& error);

// Tests only: while set, windows are created without an OpenGL context, as
// if the system had refused one. Platforms ask `gl_context_refused_for_test`.
void refuse_gl_context_for_test(bool refuse) noexcept;
[[nodiscard]] bool gl_context_refused_for_test() noexcept;
