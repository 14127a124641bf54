// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Lv2Ui (see lv2_ui.h). Threading: the host's UI thread.
#include "host/lv2/lv2_ui.h"

#include "host/lv2/lv2_features.h"
#include "host/lv2/lv2_plugin.h"
#include "log/logging.h"
#include "scope/scope_reader.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace {

// The host's ui:scaleFactor option, if it gives one the editor can use.
std::optional<float> host_scale_factor(const LV2_Feature* const* features) {
    // Option keys and types arrive as URIDs, numbers the host assigns at run time, so without the
    // host's map no entry could be recognised and the options are not looked at.
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_feature_data(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(lv2_feature_data(features, LV2_OPTIONS__options));
    if (!map || !map->map || !options) return std::nullopt;
    const LV2_URID scale_factor = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID float_type = map->map(map->handle, LV2_ATOM__Float);
    // The array carries no length; an entry with key 0 ends it. Type and size are checked before
    // the value is read as a float, and a mismatching entry is passed over rather than ending the
    // search.
    for (const LV2_Options_Option* option = options; option->key != 0; ++option) {
        if (option->key == scale_factor && option->type == float_type && option->size == sizeof(float) && option->value)
            return *static_cast<const float*>(option->value);
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Lv2Ui> Lv2Ui::open(const Lv2UiHost& host) {
    void* parent = lv2_feature_data(host.features, LV2_UI__parent);
    if (!parent) {
        log_message(LogLevel::Error, "cannot open the LV2 editor: the host gives it no parent window (ui:parent)");
        return nullptr;
    }
    // The UI works on its own parameter set, filled from the instance when there is access to it
    // and from port events after that, so a knob moved here reaches the plug-in only through the
    // host's write function.
    auto shown = std::make_shared<ClipperParams>();
    std::shared_ptr<ScopeReader> scope;
    if (auto* plugin = static_cast<Lv2Plugin*>(lv2_feature_data(host.features, LV2_INSTANCE_ACCESS_URI))) {
        // The instance's editor state: its saved size, and one editor at a time.
        const ClipperPlugin& core = plugin->core();
        shown->editor_state = core.params()->editor_state;
        const auto from = core.params()->param_list();
        const auto to = shown->param_list();
        // Both lists come from the same type, so a slot names the same parameter in each. The
        // values are taken without modulation, as they are what the knobs show and what later goes
        // back to the ports.
        for (std::size_t slot = 0; slot < to.size(); ++slot)
            to[slot].param->set_plain(from[slot].param->unmodulated_plain());
        scope = core.scope_reader();
    } else {
        log_message(
            LogLevel::Info,
            "the LV2 host offers no instance access: the editor's scope stays empty, as it cannot see the audio");
        scope = create_scope(1).reader;  // a ring nobody feeds
    }
    std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(shown, std::move(scope));
    // The result is dropped on purpose: a scale the editor does not take is no reason to refuse
    // the window.
    if (const auto scale = host_scale_factor(host.features)) (void)editor->set_scale_factor(*scale);

    if (editor->editor_state()->open()) {
        log_message(LogLevel::Error, "cannot open a second LV2 editor for the same plug-in instance");
        return nullptr;
    }
    // The object has to exist before the window, which is handed its gestures_ member. Plain new,
    // because std::make_unique cannot reach the private constructor.
    std::unique_ptr<Lv2Ui> ui(new Lv2Ui(host, std::move(shown)));
    ui->window_ = editor->open_editor(ParentWindow{reinterpret_cast<std::uintptr_t>(parent)}, ui->gestures_);
    if (!ui->window_) return nullptr;
    // Due at once, so the first idle call draws. The size request comes after the window is open
    // because it reads the window's pixels per point.
    ui->next_frame_ = EditorClock::now();
    ui->ask_host_for_size();
    return ui;
}

// touch_ and resize_ are null when the host lacks the feature; both are checked at each use.
Lv2Ui::Lv2Ui(const Lv2UiHost& host, std::shared_ptr<ClipperParams> shown)
    : write_(host.write),
      controller_(host.controller),
      touch_(static_cast<const LV2UI_Touch*>(lv2_feature_data(host.features, LV2_UI__touch))),
      resize_(static_cast<const LV2UI_Resize*>(lv2_feature_data(host.features, LV2_UI__resize))),
      shown_(std::move(shown)),
      gestures_(*this) {}

Lv2Ui::~Lv2Ui() {
    // Closed first, so that no knob can start a new gesture while the open ones are being ended.
    window_.close();
    // A drag cut short by the host closing the editor still ends its touch.
    gestures_.end_open_gestures();
}

void Lv2Ui::port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) noexcept {
    const auto slot = lv2_control_slot(port);
    if (!slot || format != 0 || size != sizeof(float) || !buffer) return;
    // Only the shown value changes; nothing is written back, so a host echo cannot loop. Port 6
    // with 50.0 is slot 2, stored as 50 / 100 = 0.5.
    FloatParameter& param = *shown_->param_list()[*slot].param;
    // The editor notices the new value at its next frame and repaints.
    param.set_plain(lv2_port_to_plain(*slot, *static_cast<const float*>(buffer), param));
}

int Lv2Ui::idle() {
    if (!window_) return 0;
    if (shown_->editor_state->size() != asked_size_) ask_host_for_size();  // a state restore changed it
    const EditorClock::time_point now = EditorClock::now();
    // A frame due at 100 ms and run at 104 sets the next to 115; run at 120, it is a whole
    // interval late and the next is 135, so missed frames are not made up in a burst.
    if (now < next_frame_) return 0;
    window_.tick(now);
    // On the 15 ms grid while the host keeps up; a late call starts a new grid.
    next_frame_ = now - next_frame_ < FRAME_INTERVAL ? next_frame_ + FRAME_INTERVAL : now + FRAME_INTERVAL;
    return 0;
}

void Lv2Ui::ask_host_for_size() {
    // Noted before the check for ui:resize and whatever the host answers, otherwise idle() would
    // ask again on every call.
    asked_size_ = shown_->editor_state->size();
    if (!resize_ || !resize_->ui_resize) return;
    const PixelSize pixels = window_pixel_size(asked_size_, window_.pixels_per_point());
    resize_->ui_resize(resize_->handle, pixels.width, pixels.height);
}

// Matches by address, so only parameters of shown_ have a slot; the plug-in instance's own would
// give none.
std::optional<std::size_t> Lv2Ui::slot_of(const FloatParameter& param) const noexcept {
    const auto list = shown_->param_list();
    for (std::size_t slot = 0; slot < list.size(); ++slot)
        if (list[slot].param == &param) return slot;
    return std::nullopt;
}

void Lv2Ui::touch(const FloatParameter& param, bool grabbed) const {
    const auto slot = slot_of(param);
    if (slot && touch_ && touch_->touch)
        touch_->touch(touch_->handle, LV2_FIRST_CONTROL_PORT + static_cast<std::uint32_t>(*slot), grabbed);
}

void Lv2Ui::begin_gesture(const FloatParameter& param) { touch(param, true); }

void Lv2Ui::end_gesture(const FloatParameter& param) { touch(param, false); }

void Lv2Ui::set_normalized(const FloatParameter& param, float normalized) {
    const auto slot = slot_of(param);
    if (!slot) return;
    FloatParameter& shown = *shown_->param_list()[*slot].param;
    // Shown at once; the host echoes the port, or not, as it likes.
    shown.set_normalized(normalized);
    // Read back from the parameter rather than computed from the argument, so the host gets the
    // value the editor shows, in port units: a softness of 0.5 goes out as 50.
    const float value = lv2_plain_to_port(*slot, shown.unmodulated_plain());
    write_(controller_, LV2_FIRST_CONTROL_PORT + static_cast<std::uint32_t>(*slot), sizeof(float), 0, &value);
}
