// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/vst3/vst3_view.h"

#include "host/vst3/vst3_plugin.h"

#include <cmath>
#include <cstring>

namespace vst3_glue {

namespace {

#if defined(_WIN32)
constexpr const char* NATIVE_TYPE = kPlatformTypeHWND;
#else
constexpr const char* NATIVE_TYPE = kPlatformTypeX11EmbedWindowID;
#endif

// At 15 ms the timer fires about 66 times a second, and each tick runs the queued tasks before the
// frame.
constexpr TimerInterval FRAME_PERIOD_MS = 15;

}  // namespace

Vst3View::Vst3View(Vst3Plugin& plugin, std::shared_ptr<ClipperEditor> editor)
    : plugin_(plugin), editor_(std::move(editor)), gestures_(plugin) {
    plugin_.add_ref();
}

Vst3View::~Vst3View() {
    // Covers a host that drops the view without calling removed(). After removed() the run loop
    // and window are already cleared, so those steps are skipped.
    detach();
    if (frame_) frame_->release();
    // Comes after detach(), which still calls into the plugin.
    plugin_.release();
}

tresult PLUGIN_API Vst3View::queryInterface(const TUID requested, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!requested) return kInvalidArgument;
    // Each base class has its own address inside the object, so every branch casts to the exact
    // interface asked for. FUnknown is always answered through IPlugView, giving one stable
    // identity pointer.
    if (iid_equal(requested, FUnknown::iid) || iid_equal(requested, IPlugView::iid)) {
        *obj = static_cast<IPlugView*>(this);
    } else if (iid_equal(requested, IPlugViewContentScaleSupport::iid)) {
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    } else if (iid_equal(requested, ITimerHandler::iid)) {
        *obj = static_cast<ITimerHandler*>(this);
    } else if (iid_equal(requested, IEventHandler::iid)) {
        *obj = static_cast<IEventHandler*>(this);
    } else {
        return kNoInterface;
    }
    // The caller owns this reference and must release it.
    addRef();
    return kResultOk;
}

// Relaxed order is enough, since whoever adds a reference already holds one that keeps the view
// alive.
uint32 PLUGIN_API Vst3View::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Vst3View::release() {
    // The count starts at 1, so a lone owner's release reads 1, leaves 0 and deletes the view.
    // Acquire-release order makes writes by other threads visible before the destructor runs.
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult PLUGIN_API Vst3View::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, NATIVE_TYPE) == 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Vst3View::attached(void* parent, FIDString type) {
    if (!parent || isPlatformTypeSupported(type) != kResultOk) return kInvalidArgument;
    // A second attach is refused while a window is open; otherwise it would replace the window and
    // register the timer again.
    if (window_) return kResultFalse;
    window_ = editor_->open_editor(ParentWindow{reinterpret_cast<std::uintptr_t>(parent)}, gestures_);
    if (!window_) return kResultFalse;
#if !defined(_WIN32)
    // X11 windows have no timer of their own: the host's run loop drives them.
    void* loop = nullptr;
    // The frame is where the run loop comes from, so setFrame() has to precede this call for the
    // timer to be registered. The reference gained here is kept in run_loop_ until detach()
    // releases it.
    if (frame_ && frame_->queryInterface(IRunLoop::iid, &loop) == kResultOk && loop) {
        run_loop_ = static_cast<IRunLoop*>(loop);
        run_loop_->registerTimer(this, FRAME_PERIOD_MS);
        if (window_.event_fd() >= 0) run_loop_->registerEventHandler(this, window_.event_fd());
    }
#endif
    // The flag tells the plugin whether a host run loop drives this view; on Windows it is always
    // false.
    plugin_.view_attached(this, run_loop_ != nullptr);
    return kResultOk;
}

tresult PLUGIN_API Vst3View::removed() {
    if (!window_) return kResultFalse;
    detach();
    return kResultOk;
}

// Shared by removed() and the destructor, and harmless to repeat. The callbacks are unregistered
// before the window goes, and the plugin is told while window_ is still set, because that handle
// is what shows there was an attachment to undo. Gestures are ended last, once the window can no
// longer start another.
void Vst3View::detach() {
    if (run_loop_) {
        run_loop_->unregisterTimer(this);
        run_loop_->unregisterEventHandler(this);
        run_loop_->release();
        run_loop_ = nullptr;
    }
    if (window_) plugin_.view_removed(this);
    window_ = EditorWindowHandle();
    gestures_.end_open_gestures();
}

// Keys and the wheel arrive through the editor's own window.
tresult PLUGIN_API Vst3View::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API Vst3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API Vst3View::onKeyUp(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API Vst3View::onFocus(TBool) { return kResultOk; }

// An open window reports its own size. Before that the size is worked out from the editor's size
// and the host's scale factor, or 1.0 if the host has given none.
ViewRect Vst3View::current_rect() const noexcept {
    const PixelSize pixels =
        window_ ? window_.window_size()
                : window_pixel_size(editor_->editor_size(), editor_->editor_state()->host_scale_factor().value_or(1.0f));
    return {0, 0, pixels.width, pixels.height};
}

tresult PLUGIN_API Vst3View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    *size = current_rect();
    return kResultOk;
}

// Fixed size: a host request to resize is refused; a proposed size is answered with ours.
tresult PLUGIN_API Vst3View::onSize(ViewRect*) { return kResultFalse; }
tresult PLUGIN_API Vst3View::canResize() { return kResultFalse; }
tresult PLUGIN_API Vst3View::checkSizeConstraint(ViewRect* rect) {
    // The editor has one size; a proposal is accepted as it stands, as under CLAP.
    return rect ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Vst3View::setFrame(IPlugFrame* frame) {
    // The new frame is referenced before the old one is released, so passing the same frame twice
    // cannot drop its last reference: a count of 1 goes to 2 and back, not through 0. Null just
    // lets go of the old frame.
    if (frame) frame->addRef();
    if (frame_) frame_->release();
    frame_ = frame;
    return kResultOk;
}

tresult PLUGIN_API Vst3View::setContentScaleFactor(ScaleFactor factor) {
    // NaN and infinity are stopped before they reach the editor, which may still refuse a finite
    // factor.
    return std::isfinite(factor) && editor_->set_scale_factor(factor) ? kResultOk : kResultFalse;
}

void PLUGIN_API Vst3View::onTimer() {
    plugin_.run_main_thread_tasks();
    // Tested after the tasks, so a window closed by one of them is not ticked.
    if (window_) window_.tick(EditorClock::now());
}

void PLUGIN_API Vst3View::onFDIsSet(FileDescriptor fd) {
    if (window_ && fd == window_.event_fd()) window_.on_fd_ready();
}

void Vst3View::request_resize() {
    // Without both a window and a frame there is nobody to ask, and the request is dropped.
    if (!window_ || !frame_) return;
    const PixelSize pixels = window_pixel_size(editor_->editor_size(), window_.pixels_per_point());
    ViewRect rect{0, 0, pixels.width, pixels.height};
    frame_->resizeView(this, &rect);
}

}  // namespace vst3_glue
