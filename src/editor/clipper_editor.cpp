// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClipperEditor and the open window behind EditorWindowHandle (see
// clipper_editor.h). Threading: GUI thread, except the EditorState accessors.
#include "editor/clipper_editor.h"

#include "editor/editor_frame.h"
#include "editor/editor_layout.h"
#include "lib/clipper_plugin.h"
#include "lib/decibels.h"
#include "log/logging.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

// A double holds 2147483647 exactly; a float would round it up and spoil the comparison below.
constexpr double MAX_PIXELS = std::numeric_limits<std::int32_t>::max();

// Rounds to the nearest pixel and clamps to 0 and the int32 maximum: 333 at scale 1.25 is 416.25,
// so 416. The limits are tested before the cast because converting an out-of-range double to an
// integer is undefined.
std::int32_t pixel_dimension(float logical, float scale) noexcept {
    const double pixels = std::round(static_cast<double>(logical) * static_cast<double>(scale));
    if (!(pixels > 0.0)) return 0;  // NaN too
    return pixels >= MAX_PIXELS ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(pixels);
}

}  // namespace

PixelSize window_pixel_size(EditorSize logical, float scale) noexcept {
    return PixelSize{pixel_dimension(logical.width, scale), pixel_dimension(logical.height, scale)};
}

// One open window: the platform window, its toolkit frame, and what each
// frame's update needs. Also the Win32 timer's client.
class OpenEditorWindow final : public EditorWindowClient, private FrameContent {
public:
    OpenEditorWindow(std::shared_ptr<ClipperEditor> editor, GestureSink& sink, std::unique_ptr<EditorWindow> window)
        : editor_(std::move(editor)), sink_(sink), window_(std::move(window)) {}
    // Clears the open flag, then tears down the frame before the window it draws in. editor_ is a
    // member and is released only after this body, so the state is still reachable here.
    ~OpenEditorWindow() {
        editor_->editor_state()->set_open(false);
        frame_.reset();  // needs the window still there
        window_.reset();
    }
    OpenEditorWindow(const OpenEditorWindow&) = delete;
    OpenEditorWindow& operator=(const OpenEditorWindow&) = delete;

    // Must succeed before tick() or frame() is used, because both dereference frame_ without a
    // check.
    bool start(std::optional<float> host_scale_factor) {
        frame_ = EditorFrame::start(*window_, host_scale_factor, EditorClock::now());
        return frame_ != nullptr;
    }
    // Passes this object as the FrameContent, so the frame reaches the editor through update() and
    // rest() below.
    void tick(EditorClock::time_point now) { frame_->run(now, *this); }
    void on_frame_timer(EditorClock::time_point now) override { tick(now); }

    [[nodiscard]] EditorWindow& window() noexcept { return *window_; }
    [[nodiscard]] EditorFrame& frame() noexcept { return *frame_; }

private:
    bool update(const RootArea& root) override {
        // Held until the update returns, so it covers both the draining of new scope data and the
        // layout's reading of the history.
        const auto lock = editor_->lock_history();
        return editor_->editor_update(root, sink_, editor_->history_locked());
    }
    // Drains the scope without laying anything out, so the history keeps up although nothing is
    // drawn. Whether it changed is ignored.
    void rest() override {
        const auto lock = editor_->lock_history();
        editor_->drain_scope(editor_->history_locked());
    }

    // Shared ownership keeps the editor alive for as long as its window, even if the caller drops
    // its own pointer.
    std::shared_ptr<ClipperEditor> editor_;
    // Only a reference, so the sink must outlive the window.
    GestureSink& sink_;
    std::unique_ptr<EditorWindow> window_;
    std::unique_ptr<EditorFrame> frame_;
};

EditorWindowHandle::EditorWindowHandle() noexcept = default;
EditorWindowHandle::EditorWindowHandle(std::unique_ptr<OpenEditorWindow> window) noexcept
    : window_(std::move(window)) {}
EditorWindowHandle::EditorWindowHandle(EditorWindowHandle&& other) noexcept = default;

EditorWindowHandle& EditorWindowHandle::operator=(EditorWindowHandle&& other) noexcept {
    // Without this test, assigning a handle to itself would close its own window. Otherwise the
    // old window is fully closed before the new one is taken over.
    if (this != &other) {
        close();
        window_ = std::move(other.window_);
    }
    return *this;
}

EditorWindowHandle::~EditorWindowHandle() { close(); }

// Destroying the window also clears the editor's open flag, which lets open_editor succeed again.
// A second call does nothing.
void EditorWindowHandle::close() noexcept { window_.reset(); }

void EditorWindowHandle::tick(EditorClock::time_point now) {
    if (window_) window_->tick(now);
}

// An empty handle, whether closed, moved from or never opened, answers with a neutral value, here
// -1 for no descriptor; the methods that act on the window do nothing.
int EditorWindowHandle::event_fd() const noexcept { return window_ ? window_->window().event_fd() : -1; }

void EditorWindowHandle::on_fd_ready() {
    if (window_) window_->window().process_events();
}

PixelSize EditorWindowHandle::window_size() const noexcept { return window_ ? window_->window().size() : PixelSize{}; }

std::uintptr_t EditorWindowHandle::native_window() const noexcept {
    return window_ ? window_->window().native_window() : 0;
}

float EditorWindowHandle::pixels_per_point() const noexcept {
    return window_ ? window_->frame().pixels_per_point() : 0.0f;
}

std::uint64_t EditorWindowHandle::frame_count() const noexcept { return window_ ? window_->frame().stats().frames : 0; }

std::uint64_t EditorWindowHandle::paint_count() const noexcept { return window_ ? window_->frame().stats().paints : 0; }

std::uint64_t EditorWindowHandle::hidden_frame_count() const noexcept {
    return window_ ? window_->frame().stats().hidden_frames : 0;
}

void EditorWindowHandle::set_shown(bool shown) {
    if (window_) window_->window().set_shown(shown);
}

void EditorWindowHandle::set_paint_observer(std::function<void(PixelSize)> observer) {
    if (window_) window_->frame().set_paint_observer(std::move(observer));
}

std::shared_ptr<ClipperEditor> ClipperEditor::create(std::shared_ptr<ClipperParams> params,
                                                     std::shared_ptr<ScopeReader> scope_reader) {
    // The editor has to be owned by a shared_ptr, since open_editor calls shared_from_this().
    return std::make_shared<ClipperEditor>(Key{}, std::move(params), std::move(scope_reader));
}

std::shared_ptr<ClipperEditor> ClipperEditor::create(const ClipperPlugin& plugin) {
    return create(plugin.params(), plugin.scope_reader());
}

// state_ reads through the member params_ because the argument has already been moved from, so
// params_ has to be initialised before state_.
ClipperEditor::ClipperEditor(Key, std::shared_ptr<ClipperParams> params, std::shared_ptr<ScopeReader> scope_reader)
    : params_(std::move(params)), scope_reader_(std::move(scope_reader)), state_(params_->editor_state) {}

// Opens at most one window per editor. An empty handle comes back if one is already open, if the
// platform window cannot be created or if the frame does not start.
EditorWindowHandle ClipperEditor::open_editor(ParentWindow parent, GestureSink& sink) {
    if (state_->open()) return {};
    const std::optional<float> host_scale = state_->host_scale_factor();
    const EditorSize logical = state_->size();
    WindowRequest request;
    request.parent = parent;
    // With a host scale of 2, a logical 400 by 300 asks for 800 by 600 pixels. Without a host
    // scale the size is worked out at 1 and the window is asked to follow the system DPI instead.
    request.size = window_pixel_size(logical, host_scale.value_or(1.0f));
    request.follow_system_dpi = !host_scale.has_value();
    request.logical_width = logical.width;
    request.logical_height = logical.height;

    std::string error;
    std::unique_ptr<EditorWindow> window = create_editor_window(request, error);
    if (!window) {
        log_message(LogLevel::Error, "cannot open the editor window: " + error);
        return {};
    }
    auto open = std::make_unique<OpenEditorWindow>(shared_from_this(), sink, std::move(window));
    // Before the frame starts, so a close from here on also clears the flag.
    state_->set_open(true);
    if (!open->start(host_scale)) return {};  // logged; dropping `open` clears the flag
    // Started last because each timer call goes to tick(), which needs the frame. The timer keeps
    // a reference to *open, and that stays valid because moving the unique_ptr into the handle
    // does not move the object.
    open->window().start_frame_timer(*open);
    return EditorWindowHandle(std::move(open));
}

EditorSize ClipperEditor::editor_size() const noexcept { return state_->size(); }

bool ClipperEditor::set_scale_factor(float factor) noexcept {
    // A factor that cannot size a window is refused like one given while open.
    if (state_->open() || !std::isfinite(factor) || factor <= 0.0f) return false;
    state_->set_host_scale_factor(factor);
    return true;
}

// The first group leaves host modulation out and the second includes it. Comparing both lets a
// change in either one cause a repaint.
ClipperEditor::ShownValues ClipperEditor::shown_values() const noexcept {
    const ClipperParams& p = *params_;
    return {
        {p.gain.unmodulated_normalized(), p.clip_amount.unmodulated_normalized(), p.softness.unmodulated_normalized()},
        {p.gain.normalized(), p.clip_amount.normalized(), p.softness.normalized()}};
}

bool ClipperEditor::drain_scope(ScopeHistory& history) {
    const std::size_t drained = scope_reader_->drain_into(history);
    // Worked out before trim_history, which alters the history that this test looks at.
    const bool history_changed = appending_changes_history(history, drained);
    trim_history(history);
    return history_changed;
}

// Returns true when the scope history or a parameter value changed since the last update. The
// layout runs in either case; the result only tells the caller whether there is something new to
// show.
bool ClipperEditor::editor_update(const RootArea& root, GestureSink& sink, ScopeHistory& history) {
    const bool history_changed = drain_scope(history);
    // Read before the layout, so an edit that a knob applies during it counts
    // at the next update: at worst one more paint of the same picture.
    const ShownValues shown = shown_values();
    const bool values_changed = shown != shown_;
    shown_ = shown;
    // The effective values (host modulation included), not the smoothed ones.
    const float clip_threshold = db_to_gain(params_->clip_amount.plain());
    const float softness = params_->softness.plain();
    const EditorKnobParams knobs{params_->gain, params_->clip_amount, params_->softness};
    editor_layout(root.min, root.max, history, clip_threshold, softness, knobs, sink);
    return history_changed || values_changed;
}

// Returns a copy made under the mutex, so the caller can read it without holding the lock while
// updates go on.
ScopeHistory ClipperEditor::copy_history() {
    const std::lock_guard lock(history_mutex_);
    return history_;
}
