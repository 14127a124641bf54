// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// clap.audio-ports and clap.audio-ports-config: one stereo input, one stereo
// output, offered as the single configuration "Stereo".
#include "host/clap/clap_extensions.h"
#include "host/clap/clap_plugin.h"
#include "host/text_encoding.h"
#include "lib/plugin_identity.h"

#include <cstring>

namespace {

// Answers the host's questions about ports from constants, without touching any audio state. Each
// callback first turns the host's pointer into an instance with ClapPlugin::from and reports
// nothing if that fails, then fills the struct the host passed in. The port list and the
// configuration describe the same layout twice, so a change to the port count, channel count or
// port type must be made in both audio_ports_get and ports_config_get.
constexpr clap_id INPUT_PORT_ID = 0;
constexpr clap_id OUTPUT_PORT_ID = 1;
// Configurations are numbered apart from ports, so sharing the value 0 with INPUT_PORT_ID is no
// clash.
constexpr clap_id STEREO_CONFIG_ID = 0;

// [main-thread]
uint32_t CLAP_ABI audio_ports_count(const clap_plugin* plugin, bool /*is_input*/) {
    return ClapPlugin::from(plugin) ? 1 : 0;
}

// [main-thread]
bool CLAP_ABI audio_ports_get(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info) {
    // Each direction has one port, so index 0 is the only one accepted whichever way is_input
    // points.
    if (!ClapPlugin::from(plugin) || !info || index != 0) return false;
    std::memset(info, 0, sizeof(*info));
    info->id = is_input ? INPUT_PORT_ID : OUTPUT_PORT_ID;
    copy_truncated(is_input ? INPUT_PORT_NAME : OUTPUT_PORT_NAME, info->name, sizeof(info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = LAYOUT_CHANNELS;
    info->port_type = CLAP_PORT_STEREO;
    // Names no paired port, so the host is not offered one shared buffer for input and output.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

// [main-thread]
uint32_t CLAP_ABI ports_config_count(const clap_plugin* plugin) { return ClapPlugin::from(plugin) ? 1 : 0; }

// [main-thread]
bool CLAP_ABI ports_config_get(const clap_plugin* plugin, uint32_t index, clap_audio_ports_config* config) {
    if (!ClapPlugin::from(plugin) || !config || index != 0) return false;
    std::memset(config, 0, sizeof(*config));
    config->id = STEREO_CONFIG_ID;
    copy_truncated(LAYOUT_NAME, config->name, sizeof(config->name));
    config->input_port_count = 1;
    config->output_port_count = 1;
    config->has_main_input = true;
    config->main_input_channel_count = LAYOUT_CHANNELS;
    config->main_input_port_type = CLAP_PORT_STEREO;
    config->has_main_output = true;
    config->main_output_channel_count = LAYOUT_CHANNELS;
    config->main_output_port_type = CLAP_PORT_STEREO;
    return true;
}

// [main-thread & !active]
bool CLAP_ABI ports_config_select(const clap_plugin* plugin, clap_id config_id) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && self->select_ports_config(config_id);
}

}  // namespace

const clap_plugin_audio_ports CLAP_AUDIO_PORTS_EXTENSION{audio_ports_count, audio_ports_get};

const clap_plugin_audio_ports_config CLAP_AUDIO_PORTS_CONFIG_EXTENSION{ports_config_count, ports_config_get,
                                                                       ports_config_select};

// Nothing is stored, because the sole configuration is already in effect: 0 succeeds, any other ID
// is refused.
bool ClapPlugin::select_ports_config(clap_id id) const noexcept { return id == STEREO_CONFIG_ID; }
