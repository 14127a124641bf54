// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// State extension: the plug-in serialises everything needed to restore it
// (parameter values included) into a host stream, and reads it back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"
#include "../stream.h"

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

extern "C" {

// Main thread.
struct clap_plugin_state {
    bool(CLAP_ABI *save)(const clap_plugin *plugin, const clap_ostream *stream);
    bool(CLAP_ABI *load)(const clap_plugin *plugin, const clap_istream *stream);
};

static_assert(offsetof(clap_plugin_state, load) == 8);
static_assert(sizeof(clap_plugin_state) == 2 * 8);

struct clap_host_state {
    // For changes outside parameters; a parameter change already implies it.
    void(CLAP_ABI *mark_dirty)(const clap_host *host);
};

static_assert(sizeof(clap_host_state) == 1 * 8);

} // extern "C"
