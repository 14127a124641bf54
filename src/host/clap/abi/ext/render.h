// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Render extension: the host tells the plug-in whether it runs under realtime
// pressure or offline (bounce), where costlier processing is acceptable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

using clap_plugin_render_mode = int32_t;

inline constexpr clap_plugin_render_mode CLAP_RENDER_REALTIME = 0; // the default
inline constexpr clap_plugin_render_mode CLAP_RENDER_OFFLINE = 1;

extern "C" {

// Main thread.
struct clap_plugin_render {
    // True only for plug-ins that cannot run offline, e.g. hardware proxies.
    bool(CLAP_ABI *has_hard_realtime_requirement)(const clap_plugin *plugin);
    bool(CLAP_ABI *set)(const clap_plugin *plugin, clap_plugin_render_mode mode);
};

static_assert(offsetof(clap_plugin_render, set) == 8);
static_assert(sizeof(clap_plugin_render) == 2 * 8);

} // extern "C"
