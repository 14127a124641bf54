// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Lv2Ui: the editor as an LV2 host sees it — an X11 UI embedded in the host's
// ui:parent window, one frame per host idle call (at most one per 15 ms),
// knob gestures out as write_function plus ui:touch, control port values in
// through port_event. The editor draws the port values as this UI last heard
// them; the scope comes from the plug-in instance where the host offers
// instance access, and stays empty where it does not.
//
// Threads: the host's UI thread for every call.
#pragma once

#include "editor/clipper_editor.h"
#include "host/gesture_tracker.h"
#include "host/lv2/lv2_ports.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <optional>

// What the host hands the UI at instantiation.
struct Lv2UiHost {
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2_Feature* const* features;
};

class Lv2Ui final : public GestureSink {
public:
    // Opens the editor in the host's parent window; null when the host gives
    // none or the window cannot open (both logged).
    [[nodiscard]] static std::unique_ptr<Lv2Ui> open(const Lv2UiHost& host);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // The editor's X window, the UI's widget.
    [[nodiscard]] std::uintptr_t widget() const noexcept { return window_.native_window(); }

    // A control port's value (format 0, one float); anything else is ignored.
    void port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) noexcept;
    // ui:idleInterface: runs a frame when one is due. Always 0: the window
    // lives in the host's and never closes by itself.
    int idle();

    // GestureSink (the editor's knobs)
    void begin_gesture(const FloatParameter& param) override;
    void set_normalized(const FloatParameter& param, float normalized) override;
    void end_gesture(const FloatParameter& param) override;

private:
    Lv2Ui(const Lv2UiHost& host, std::shared_ptr<ClipperParams> shown);
    [[nodiscard]] std::optional<std::size_t> slot_of(const FloatParameter& param) const noexcept;
    void touch(const FloatParameter& param, bool grabbed) const;
    void ask_host_for_size();

    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch* touch_;
    const LV2UI_Resize* resize_;
    std::shared_ptr<ClipperParams> shown_;  // the port values as this UI knows them
    GestureTracker gestures_;
    EditorSize asked_size_{};  // the size last given to the host's ui:resize
    EditorClock::time_point next_frame_{};
    EditorWindowHandle window_;  // last: closes before anything it uses goes
};
