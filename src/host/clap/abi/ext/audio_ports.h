// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Audio-ports extension: the plug-in lists its input and output ports; the
// host side lets the plug-in ask for a rescan after its layout changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

// Well-known clap_audio_port_info::port_type values.
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// clap_audio_port_info::flags bits.
inline constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0; // at most one per direction, at index 0
inline constexpr uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

// clap_host_audio_ports::rescan flags. All but NAMES need the plug-in deactivated.
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5;

extern "C" {

struct clap_audio_port_info {
    clap_id id; // stable; may repeat between the input and output lists
    char name[CLAP_NAME_SIZE];

    uint32_t flags;
    uint32_t channel_count;

    // Null or empty means unspecified; otherwise e.g. CLAP_PORT_STEREO.
    const char *port_type;

    // Port of the other direction that may share this port's buffer, or
    // CLAP_INVALID_ID when in-place processing is not offered.
    clap_id in_place_pair;
};

static_assert(offsetof(clap_audio_port_info, name) == 4);
static_assert(offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == 272);
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280);
static_assert(sizeof(clap_audio_port_info) == 288);

// Main thread only, and the layout may only change while deactivated.
struct clap_plugin_audio_ports {
    uint32_t(CLAP_ABI *count)(const clap_plugin *plugin, bool is_input);
    bool(CLAP_ABI *get)(const clap_plugin *plugin, uint32_t index, bool is_input,
                        clap_audio_port_info *info);
};

static_assert(offsetof(clap_plugin_audio_ports, get) == 8);
static_assert(sizeof(clap_plugin_audio_ports) == 2 * 8);

struct clap_host_audio_ports {
    bool(CLAP_ABI *is_rescan_flag_supported)(const clap_host *host, uint32_t flag);
    // Passing a flag the host does not support is a plug-in error.
    void(CLAP_ABI *rescan)(const clap_host *host, uint32_t flags);
};

static_assert(offsetof(clap_host_audio_ports, rescan) == 8);
static_assert(sizeof(clap_host_audio_ports) == 2 * 8);

} // extern "C"
