// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The small fixed-answer extensions: clap.latency, clap.tail, clap.render,
// clap.remote-controls/2 and clap.track-info/1.
#include "host/clap/clap_extensions.h"
#include "host/clap/clap_plugin.h"

namespace {

// ---- clap.latency --------------------------------------------------------

// [main-thread & active]
uint32_t CLAP_ABI latency_get(const clap_plugin* /*plugin*/) { return 0; }

// ---- clap.tail -----------------------------------------------------------

// [main-thread, audio-thread]
uint32_t CLAP_ABI tail_get(const clap_plugin* /*plugin*/) { return 0; }

// ---- clap.render ---------------------------------------------------------

// [main-thread]
bool CLAP_ABI render_has_hard_realtime_requirement(const clap_plugin* /*plugin*/) { return false; }

// [main-thread]
bool CLAP_ABI render_set(const clap_plugin* plugin, clap_plugin_render_mode mode) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self && self->set_render_mode(mode);
}

// ---- clap.remote-controls/2: no pages ------------------------------------

// [main-thread]
uint32_t CLAP_ABI remote_controls_count(const clap_plugin* /*plugin*/) { return 0; }

// [main-thread]
bool CLAP_ABI remote_controls_get(const clap_plugin* /*plugin*/, uint32_t /*index*/,
                                  clap_remote_controls_page* /*page*/) {
    return false;
}

// ---- clap.track-info/1 ---------------------------------------------------

// [main-thread]
void CLAP_ABI track_info_changed(const clap_plugin* plugin) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->track_info_changed();
}

}  // namespace

const clap_plugin_latency CLAP_LATENCY_EXTENSION{latency_get};
const clap_plugin_tail CLAP_TAIL_EXTENSION{tail_get};
const clap_plugin_render CLAP_RENDER_EXTENSION{render_has_hard_realtime_requirement, render_set};
const clap_plugin_remote_controls CLAP_REMOTE_CONTROLS_EXTENSION{remote_controls_count, remote_controls_get};
const clap_plugin_track_info CLAP_TRACK_INFO_EXTENSION{track_info_changed};
