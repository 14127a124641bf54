// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Lv2Plugin (see lv2_plugin.h): ports, processing and the saved state.
//
// Audio thread (connect_port, run): nothing here allocates, locks, waits or
// logs. A control port whose value differs from the previous block's sets its
// parameter at the block's first frame, so the 10 ms ramp starts there, as a
// change at frame 0 does under CLAP and VST3.
#include "host/lv2/lv2_plugin.h"

#include "host/audio_buffers.h"
#include "host/saved_state.h"

#include <lv2/atom/atom.h>

#include <cstring>
#include <string_view>

Lv2Plugin::Lv2Plugin(float sample_rate, const LV2_URID_Map* map)
    : params_(plugin_.params()), registry_(*params_), sample_rate_(sample_rate) {
    const auto list = params_->param_list();
    for (std::size_t slot = 0; slot < list.size(); ++slot) control_params_[slot] = list[slot].param;
    if (map && map->map) {
        state_key_ = map->map(map->handle, LV2_STATE_KEY_URI);
        string_type_ = map->map(map->handle, LV2_ATOM__String);
    }
}

void Lv2Plugin::connect_port(std::uint32_t port, void* data) noexcept {
    const auto samples = static_cast<float*>(data);
    switch (port) {
        case LV2_PORT_IN_LEFT:
        case LV2_PORT_IN_RIGHT:
            inputs_[port - LV2_PORT_IN_LEFT] = samples;
            break;
        case LV2_PORT_OUT_LEFT:
        case LV2_PORT_OUT_RIGHT:
            outputs_[port - LV2_PORT_OUT_LEFT] = samples;
            break;
        default:
            if (const auto slot = lv2_control_slot(port)) controls_[*slot] = samples;
            break;
    }
}

void Lv2Plugin::activate() noexcept {
    params_->activate(sample_rate_);
    // The core takes any block size, so the host is not asked for its limits.
    (void)plugin_.initialize(sample_rate_, 0, 0);
    plugin_.reset();
    first_block_ = true;
    active_ = true;
}

void Lv2Plugin::deactivate() noexcept { active_ = false; }

void Lv2Plugin::run(std::uint32_t frames) noexcept {
    // A host error; the core never processes before it knows the sample rate.
    if (!active_) {
        silence(frames);
        return;
    }
    apply_controls();
    ChannelPointers channels{};
    const std::uint32_t channel_count =
        prepare_outputs(outputs_.data(), static_cast<std::uint32_t>(outputs_.size()), inputs_.data(),
                        static_cast<std::uint32_t>(inputs_.size()), frames, channels);
    plugin_.process(channels.data(), channel_count, frames);
}

void Lv2Plugin::apply_controls() noexcept {
    for (std::size_t slot = 0; slot < controls_.size(); ++slot) {
        if (!controls_[slot]) continue;
        const float value = *controls_[slot];
        // NaN never equals itself: it is offered again each block and refused each time.
        if (!first_block_ && value == previous_controls_[slot]) continue;
        previous_controls_[slot] = value;
        FloatParameter& param = *control_params_[slot];
        const float plain = lv2_port_to_plain(slot, value, param);
        // The values at activation are where the host starts, not a change.
        if (first_block_)
            param.restore_plain(plain);
        else
            param.set_plain(plain);
    }
    first_block_ = false;
}

void Lv2Plugin::silence(std::uint32_t frames) noexcept {
    for (float* out : outputs_)
        if (out) std::memset(out, 0, std::size_t{frames} * sizeof(float));
}

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) const {
    if (!state_key_) return LV2_STATE_ERR_NO_FEATURE;
    const auto json = write_state_json(capture_state(registry_, *params_));
    if (!json) return LV2_STATE_ERR_UNKNOWN;
    // An atom:String counts its terminating NUL; the text is the document's bytes.
    return store(handle, state_key_, json->c_str(), json->size() + 1, string_type_,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!state_key_) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, state_key_, &size, &type, &flags);
    if (!value) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != string_type_) return LV2_STATE_ERR_BAD_TYPE;
    std::string_view text(static_cast<const char*>(value), size);
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    const auto state = parse_state_json(text);
    if (!state) return LV2_STATE_ERR_UNKNOWN;
    restore_fields(*state, *params_);
    return LV2_STATE_SUCCESS;
}
