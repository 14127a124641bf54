// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The module's LV2 UI entry point: the editor's descriptor and its idle
// interface. Each slot checks its pointers and calls Lv2Ui; nothing throws
// into the host.
#include "host/lv2/lv2_ui.h"
#include "host/module_init.h"
#include "lib/plugin_identity.h"

#include <lv2/ui/ui.h>

#include <cstring>

namespace {

Lv2Ui* ui_of(LV2UI_Handle handle) noexcept { return static_cast<Lv2Ui*>(handle); }

// [UI thread]
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin_uri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!plugin_uri || LV2_PLUGIN_URI != plugin_uri || !write || !widget) return nullptr;
    try {
        std::unique_ptr<Lv2Ui> ui = Lv2Ui::open({write, controller, features});
        if (!ui) return nullptr;
        *widget = reinterpret_cast<LV2UI_Widget>(ui->widget());
        return ui.release();
    } catch (...) {
        return nullptr;
    }
}

// [UI thread]
void cleanup(LV2UI_Handle handle) { delete ui_of(handle); }

// [UI thread]
void port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (Lv2Ui* ui = ui_of(handle)) ui->port_event(port, size, format, buffer);
}

// [UI thread]
int idle(LV2UI_Handle handle) {
    Lv2Ui* ui = ui_of(handle);
    if (!ui) return 1;
    try {
        return ui->idle();
    } catch (...) {
        return 0;  // one lost frame; the next call tries again
    }
}

const LV2UI_Idle_Interface IDLE_INTERFACE{idle};

// [any thread]
const void* extension_data(const char* uri) {
    return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &IDLE_INTERFACE : nullptr;
}

const LV2UI_Descriptor DESCRIPTOR{LV2_EDITOR_URI.data(), instantiate, cleanup, port_event, extension_data};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    init_module();
    return index == 0 ? &DESCRIPTOR : nullptr;
}
