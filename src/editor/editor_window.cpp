// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The platform-neutral half of the window layer: gathering input between
// frames and handing it to Dear ImGui. GUI thread only (the test switch is an
// atomic so a test may flip it from anywhere).
#include "editor/editor_window.h"

#ifdef _WIN32
#include "editor/platform/win32_window.h"
#else
#include "editor/platform/x11_window.h"
#endif

#include <atomic>

namespace {

std::atomic<bool> refuse_gl_context{false};

bool valid_key(ImGuiKey key) noexcept { return key >= 0 && key < ImGuiKey_COUNT; }

}  // namespace

void refuse_gl_context_for_test(bool refuse) noexcept { refuse_gl_context.store(refuse); }

bool gl_context_refused_for_test() noexcept { return refuse_gl_context.load(); }

void InputCollector::pointer_moved(float x_pixels, float y_pixels) noexcept {
    pointer_ = ImVec2(x_pixels, y_pixels);
    pending_ = true;
}

void InputCollector::pointer_left() noexcept {
    pointer_ = ImVec2(-FLT_MAX, -FLT_MAX);
    pending_ = true;
}

void InputCollector::button(int index, bool down) noexcept {
    if (index < 0 || index >= BUTTON_COUNT) return;
    const auto i = static_cast<std::size_t>(index);
    held_[i] = down;
    if (down) pressed_[i] = true;
    pending_ = true;
}

void InputCollector::wheel(float dx, float dy) noexcept {
    wheel_x_ += dx;
    wheel_y_ += dy;
    pending_ = true;
}

void InputCollector::key(ImGuiKey key, bool down) noexcept {
    if (!valid_key(key)) return;
    const auto i = static_cast<std::size_t>(key);
    keys_held_[i] = down;
    if (down) keys_pressed_[i] = true;
    pending_ = true;
}

void InputCollector::modifiers(bool ctrl, bool shift, bool alt, bool super) noexcept {
    if (ctrl == ctrl_ && shift == shift_ && alt == alt_ && super == super_) return;
    ctrl_ = ctrl;
    shift_ = shift;
    alt_ = alt;
    super_ = super;
    pending_ = true;
}

void InputCollector::text(unsigned int codepoint) {
    // Control characters arrive as keys; the toolkit wants only printable text.
    if (codepoint < 0x20 || codepoint == 0x7f) return;
    text_.push_back(codepoint);
    pending_ = true;
}

void InputCollector::focus(bool focused) {
    focus_events_.push_back(focused);
    if (!focused) {
        // Releases never arrive for keys and buttons held while focus leaves.
        keys_held_.fill(false);
        ctrl_ = shift_ = alt_ = super_ = false;
    }
    pending_ = true;
}

bool InputCollector::apply_to(ImGuiIO& io, float pixels_per_point) {
    for (const bool focused : focus_events_) io.AddFocusEvent(focused);
    focus_events_.clear();
    const bool outside = pointer_.x == -FLT_MAX;
    io.MousePos = outside ? pointer_ : ImVec2(pointer_.x / pixels_per_point, pointer_.y / pixels_per_point);
    for (std::size_t i = 0; i < held_.size(); ++i) {
        io.MouseDown[i] = held_[i] || pressed_[i];
        pressed_[i] = false;
    }
    io.MouseWheel += wheel_y_;
    io.MouseWheelH += wheel_x_;
    wheel_x_ = wheel_y_ = 0.0f;
    for (std::size_t i = 0; i < keys_held_.size(); ++i) {
        io.KeysDown[i] = keys_held_[i] || keys_pressed_[i];
        keys_pressed_[i] = false;
    }
    io.KeyCtrl = ctrl_;
    io.KeyShift = shift_;
    io.KeyAlt = alt_;
    io.KeySuper = super_;
    for (const unsigned int c : text_) io.AddInputCharacter(c);
    text_.clear();
    const bool arrived = pending_;
    pending_ = false;
    return arrived;
}

void InputCollector::configure(ImGuiIO& io) noexcept {
    // Our key indices are ImGui's own key enum, so the map is the identity.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
}

std::unique_ptr<EditorWindow> create_editor_window(const WindowRequest& request, std::string& error) {
#ifdef _WIN32
    return create_win32_window(request, error);
#else
    return create_x11_window(request, error);
#endif
}
