// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Lv2Plugin: one plug-in instance as an LV2 host sees it. It owns the core
// ClipperPlugin and translates the host's calls into core terms: connected
// ports, one run per block, the state interface. The ABI tables in
// lv2_entry.cpp are thin slots that check pointers and call here.
//
// Threads, as LV2 assigns them: instantiate, activate, deactivate, restore and
// cleanup (the "instantiation" class) never overlap anything else on the
// instance; connect_port and run (the "audio" class) run on the audio thread;
// save may run during run and reads only atomic cells. Everything the audio
// thread touches is in the "real-time state" block below.
#pragma once

#include "host/lv2/lv2_ports.h"
#include "host/param_registry.h"
#include "lib/clipper_plugin.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>

// The key the JSON document is saved under, as an atom:String.
inline constexpr const char* LV2_STATE_KEY_URI = "https://vontair.com/plugins/tarnwick#state";

class Lv2Plugin {
public:
    // `map` may be null: the instance then runs, but cannot save or restore.
    Lv2Plugin(float sample_rate, const LV2_URID_Map* map);

    void connect_port(std::uint32_t port, void* data) noexcept;
    void activate() noexcept;
    void deactivate() noexcept;
    void run(std::uint32_t frames) noexcept;

    // The same JSON document as CLAP and VST3 save.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) const;
    // The host has restored the control ports itself: of the document only the
    // editor size is taken. A missing, mistyped or unreadable one changes nothing.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    [[nodiscard]] ClipperPlugin& core() noexcept { return plugin_; }

private:
    void apply_controls() noexcept;
    void silence(std::uint32_t frames) noexcept;

    ClipperPlugin plugin_;
    std::shared_ptr<ClipperParams> params_;
    ParamRegistry registry_;
    std::array<FloatParameter*, PARAM_COUNT> control_params_{};
    float sample_rate_;
    LV2_URID state_key_ = 0;
    LV2_URID string_type_ = 0;

    // Real-time state: what the audio thread reads or writes.
    bool active_ = false;
    std::array<const float*, 2> inputs_{};
    std::array<float*, 2> outputs_{};
    std::array<const float*, PARAM_COUNT> controls_{};
    std::array<float, PARAM_COUNT> previous_controls_{};
    bool first_block_ = true;  // since activation: ports are taken without a ramp
};
