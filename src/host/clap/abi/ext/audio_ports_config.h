// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Audio-ports-config extension: named port layouts (mono, stereo, ...) the
// host can offer the user and select while the plug-in is deactivated. Also
// the config-info extension, which reports a layout's ports in full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"
#include "audio_ports.h"

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO[] = "clap.audio-ports-config-info/1";
// Pre-1.2 draft id of the same interface; hosts may still ask for it.
inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT[] =
    "clap.audio-ports-config-info/draft-0";

extern "C" {

// Summary of one layout: port counts plus the main input and output.
struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];

    uint32_t input_port_count;
    uint32_t output_port_count;

    bool has_main_input;
    uint32_t main_input_channel_count;
    const char *main_input_port_type;

    bool has_main_output;
    uint32_t main_output_channel_count;
    const char *main_output_port_type;
};

static_assert(offsetof(clap_audio_ports_config, name) == 4);
static_assert(offsetof(clap_audio_ports_config, input_port_count) == 260);
static_assert(offsetof(clap_audio_ports_config, output_port_count) == 264);
static_assert(offsetof(clap_audio_ports_config, has_main_input) == 268);
static_assert(offsetof(clap_audio_ports_config, main_input_channel_count) == 272);
static_assert(offsetof(clap_audio_ports_config, main_input_port_type) == 280);
static_assert(offsetof(clap_audio_ports_config, has_main_output) == 288);
static_assert(offsetof(clap_audio_ports_config, main_output_channel_count) == 292);
static_assert(offsetof(clap_audio_ports_config, main_output_port_type) == 296);
static_assert(sizeof(clap_audio_ports_config) == 304);

// Main thread; select() only while deactivated, after which the host
// rescans the audio ports.
struct clap_plugin_audio_ports_config {
    uint32_t(CLAP_ABI *count)(const clap_plugin *plugin);
    bool(CLAP_ABI *get)(const clap_plugin *plugin, uint32_t index,
                        clap_audio_ports_config *config);
    bool(CLAP_ABI *select)(const clap_plugin *plugin, clap_id config_id);
};

static_assert(offsetof(clap_plugin_audio_ports_config, get) == 8);
static_assert(offsetof(clap_plugin_audio_ports_config, select) == 16);
static_assert(sizeof(clap_plugin_audio_ports_config) == 3 * 8);

struct clap_plugin_audio_ports_config_info {
    // CLAP_INVALID_ID when the current layout is not one of the listed configs.
    clap_id(CLAP_ABI *current_config)(const clap_plugin *plugin);
    // Like clap_plugin_audio_ports::get, for the given config.
    bool(CLAP_ABI *get)(const clap_plugin *plugin, clap_id config_id, uint32_t port_index,
                        bool is_input, clap_audio_port_info *info);
};

static_assert(offsetof(clap_plugin_audio_ports_config_info, get) == 8);
static_assert(sizeof(clap_plugin_audio_ports_config_info) == 2 * 8);

struct clap_host_audio_ports_config {
    void(CLAP_ABI *rescan)(const clap_host *host);
};

static_assert(sizeof(clap_host_audio_ports_config) == 1 * 8);

} // extern "C"
