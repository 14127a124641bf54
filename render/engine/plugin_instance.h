// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// PluginInstance: one instance of the plug-in, driven as a CLAP host drives
// it, for one offline render: created, given its saved state and parameter
// values while inactive (so they hold from the first sample), switched to
// offline rendering through "clap.render", activated, then fed blocks with
// their parameter events. Single-threaded: this program's one thread is both
// the host's main thread and its audio thread, one after the other.
#pragma once

#include "engine/clap_module.h"

#include "host/clap/abi/events.h"
#include "host/clap/abi/ext/params.h"
#include "host/clap/abi/ext/render.h"
#include "host/clap/abi/ext/state.h"
#include "host/clap/abi/host.h"
#include "host/clap/abi/plugin.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ParamInfo {
    clap_id id;
    std::string name;  // as the plug-in names it, e.g. "Clip Amount"
};

struct ParamValue {
    clap_id id;
    double value;  // CLAP value: normalised for this plug-in's parameters
};

// A parameter change at a frame of the block being processed.
struct BlockEvent {
    std::uint32_t frame;
    ParamValue change;
};

class PluginInstance {
public:
    // Creates and initialises an instance; throws FileError if the plug-in
    // lacks what rendering needs (params, state, a stereo main port).
    explicit PluginInstance(const ClapModule& module);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    [[nodiscard]] const std::vector<ParamInfo>& params() const noexcept { return params_; }
    // Matches the plug-in's name ignoring case, with '_' and '-' read as spaces.
    [[nodiscard]] const ParamInfo* find_param(std::string_view name) const noexcept;

    // Inactive only. The state as a CLAP stream holds it (length, then JSON).
    [[nodiscard]] bool load_state(const std::string& stream_bytes);
    // Inactive only: applied through the parameter flush.
    void set_values(std::span<const ParamValue> values);

    [[nodiscard]] std::optional<double> text_to_value(clap_id id, const std::string& text) const;
    [[nodiscard]] std::string value_to_text(clap_id id, double value) const;
    [[nodiscard]] double value(clap_id id) const;

    // Offline mode, activation for blocks of up to `max_frames`, processing on.
    void start(double sample_rate, std::uint32_t max_frames);
    // Processes `frames` frames of the two channels in place; `events` sorted by frame.
    void process(float* left, float* right, std::uint32_t frames, std::span<const BlockEvent> events);

private:
    clap_host host_{};
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_params* params_ext_ = nullptr;
    const clap_plugin_state* state_ext_ = nullptr;
    const clap_plugin_render* render_ext_ = nullptr;
    std::vector<ParamInfo> params_;
    std::vector<clap_event_param_value> events_;
    std::int64_t steady_time_ = 0;
    bool active_ = false;
    bool processing_ = false;
};
