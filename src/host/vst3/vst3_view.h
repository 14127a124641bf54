// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Vst3View: the editor as a VST3 host sees it — an IPlugView attached to the
// host's window, scaled through IPlugViewContentScaleSupport and, on Linux,
// driven by the host's IRunLoop (a 15 ms timer for frames and the queued
// main-thread tasks, and the X connection's descriptor for events).
// The editor cannot be resized.
//
// Threads: the host's UI thread for every call.
#pragma once

#include "editor/clipper_editor.h"
#include "host/gesture_tracker.h"
#include "host/vst3/abi/plug_view.h"
#include "host/vst3/abi/run_loop.h"

#include <atomic>
#include <memory>

namespace vst3_glue {

using namespace vst3;

class Vst3Plugin;

class Vst3View final : public IPlugView,
                       public IPlugViewContentScaleSupport,
                       public ITimerHandler,
                       public IEventHandler {
public:
    // Holds a reference on `plugin` for as long as the view lives.
    Vst3View(Vst3Plugin& plugin, std::shared_ptr<ClipperEditor> editor);

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float distance) override;
    tresult PLUGIN_API onKeyDown(char16 key, int16 key_code, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(char16 key, int16 key_code, int16 modifiers) override;
    tresult PLUGIN_API getSize(ViewRect* size) override;
    tresult PLUGIN_API onSize(ViewRect* new_size) override;
    tresult PLUGIN_API onFocus(TBool state) override;
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    void PLUGIN_API onTimer() override;
    void PLUGIN_API onFDIsSet(FileDescriptor fd) override;

    // Asks the frame to resize the view to the editor's stored size (after a state load).
    void request_resize();
    // Tests: the open window, if any.
    [[nodiscard]] EditorWindowHandle& window() noexcept { return window_; }

private:
    ~Vst3View();
    [[nodiscard]] ViewRect current_rect() const noexcept;
    void detach();

    std::atomic<uint32> references_{1};
    Vst3Plugin& plugin_;
    std::shared_ptr<ClipperEditor> editor_;
    GestureTracker gestures_;
    EditorWindowHandle window_;
    IPlugFrame* frame_ = nullptr;
    IRunLoop* run_loop_ = nullptr;
};

}  // namespace vst3_glue
