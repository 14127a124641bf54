// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The module's LV2 entry point: the plug-in's descriptor and its state
// interface. Each slot checks its pointers and calls Lv2Plugin; nothing throws
// into the host.
#include "host/lv2/lv2_features.h"
#include "host/lv2/lv2_plugin.h"
#include "host/module_init.h"
#include "lib/plugin_identity.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>

namespace {

// A null handle stays null through the cast, which is what the checks in the slots below rely on.
Lv2Plugin* plugin_of(LV2_Handle instance) noexcept { return static_cast<Lv2Plugin*>(instance); }

// [instantiation]
LV2_Handle instantiate(const LV2_Descriptor*, double sample_rate, const char*, const LV2_Feature* const* features) {
    // NaN, infinite, zero and negative rates are refused before anything is built; null tells the
    // host that instantiation failed.
    if (!std::isfinite(sample_rate) || sample_rate <= 0.0) return nullptr;
    try {
        const auto* map = static_cast<const LV2_URID_Map*>(lv2_feature_data(features, LV2_URID__map));
        // The host holds the only pointer to the instance, and cleanup deletes it.
        return new Lv2Plugin(static_cast<float>(sample_rate), map);
    } catch (...) {
        return nullptr;
    }
}

// [audio]
void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    // Only the pointer is stored. Port values are read during run, so the host may connect ports
    // before activate and change them between blocks.
    if (Lv2Plugin* self = plugin_of(instance)) self->connect_port(port, data);
}

// [instantiation]
void activate(LV2_Handle instance) {
    if (Lv2Plugin* self = plugin_of(instance)) self->activate();
}

// [audio]
void run(LV2_Handle instance, uint32_t frames) {
    // An instance that is not active writes silence instead of running the core.
    if (Lv2Plugin* self = plugin_of(instance)) self->run(frames);
}

// [instantiation]
void deactivate(LV2_Handle instance) {
    if (Lv2Plugin* self = plugin_of(instance)) self->deactivate();
}

// [instantiation]
void cleanup(LV2_Handle instance) { delete plugin_of(instance); }

// [save: may overlap run]
LV2_State_Status state_save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                            const LV2_Feature* const*) {
    // Held as const because a save may overlap run and must not change the instance.
    const Lv2Plugin* self = plugin_of(instance);
    if (!self || !store) return LV2_STATE_ERR_UNKNOWN;
    try {
        // Building the document allocates and may throw, hence the try. The audio slots call
        // noexcept methods and need none.
        return self->save(store, handle);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// [instantiation]
LV2_State_Status state_restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t, const LV2_Feature* const*) {
    Lv2Plugin* self = plugin_of(instance);
    if (!self || !retrieve) return LV2_STATE_ERR_UNKNOWN;
    try {
        // Missing, mistyped and unparsable states come back as status codes of their own; the
        // catch is for exceptions alone.
        return self->restore(retrieve, handle);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const LV2_State_Interface STATE_INTERFACE{state_save, state_restore};

// [discovery]
const void* extension_data(const char* uri) {
    // Null is LV2's answer for an interface the plug-in does not offer.
    return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &STATE_INTERFACE : nullptr;
}

// The host matches this URI with the one in the bundle's Turtle data, so the two must be
// identical. The functions are positional and must keep the order of LV2_Descriptor's fields.
const LV2_Descriptor DESCRIPTOR{LV2_PLUGIN_URI.data(), instantiate, connect_port, activate, run, deactivate, cleanup,
                                extension_data};

}  // namespace

// Hosts count up from 0 until they get null, so index 1 ends the listing after this one plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // LV2 has no module init; the first look-up sets up the log (once).
    init_module();
    return index == 0 ? &DESCRIPTOR : nullptr;
}
