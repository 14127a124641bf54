// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The plug-in factory: how a host enumerates the plug-ins in a binary and
// instantiates one. Obtained from clap_plugin_entry::get_factory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "id.h"
#include "plugin.h"

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

extern "C" {

// Every function must be thread-safe and cheap: hosts scan with them.
struct clap_plugin_factory {
    uint32_t(CLAP_ABI *get_plugin_count)(const clap_plugin_factory *factory);
    // Returns null for an out-of-range index; the descriptor is not freed by the host.
    const clap_plugin_descriptor *(CLAP_ABI *get_plugin_descriptor)(
        const clap_plugin_factory *factory, uint32_t index);
    // The new instance must not call into the host until its init() runs.
    // Returns null when plugin_id is unknown.
    const clap_plugin *(CLAP_ABI *create_plugin)(const clap_plugin_factory *factory,
                                                 const clap_host *host, const char *plugin_id);
};

static_assert(offsetof(clap_plugin_factory, get_plugin_descriptor) == 8);
static_assert(offsetof(clap_plugin_factory, create_plugin) == 16);
static_assert(sizeof(clap_plugin_factory) == 3 * 8);

} // extern "C"
