// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The extension tables this plug-in offers to CLAP hosts, one per file.
#pragma once

#include "host/clap/abi/ext/audio_ports.h"
#include "host/clap/abi/ext/audio_ports_config.h"
#include "host/clap/abi/ext/latency.h"
#include "host/clap/abi/ext/params.h"
#include "host/clap/abi/ext/remote_controls.h"
#include "host/clap/abi/ext/render.h"
#include "host/clap/abi/ext/state.h"
#include "host/clap/abi/ext/tail.h"
#include "host/clap/abi/ext/track_info.h"

// Lets ClapPlugin::get_extension hand out tables that are defined in other source files. A const
// object at namespace scope is private to its source file by default, so each defining file must
// include this header to make its table linkable. A new extension also needs a branch in
// get_extension, or hosts cannot find it.
extern const clap_plugin_audio_ports CLAP_AUDIO_PORTS_EXTENSION;
extern const clap_plugin_audio_ports_config CLAP_AUDIO_PORTS_CONFIG_EXTENSION;
extern const clap_plugin_latency CLAP_LATENCY_EXTENSION;
extern const clap_plugin_tail CLAP_TAIL_EXTENSION;
extern const clap_plugin_params CLAP_PARAMS_EXTENSION;
extern const clap_plugin_state CLAP_STATE_EXTENSION;
extern const clap_plugin_render CLAP_RENDER_EXTENSION;
extern const clap_plugin_remote_controls CLAP_REMOTE_CONTROLS_EXTENSION;
extern const clap_plugin_track_info CLAP_TRACK_INFO_EXTENSION;
