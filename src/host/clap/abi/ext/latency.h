// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Latency extension: the plug-in reports its processing delay in frames so
// the host can compensate it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

extern "C" {

struct clap_plugin_latency {
    // Main thread, while being activated or active.
    uint32_t(CLAP_ABI *get)(const clap_plugin *plugin);
};

static_assert(sizeof(clap_plugin_latency) == 1 * 8);

struct clap_host_latency {
    // Only legal inside activate(); when already active, request_restart instead.
    void(CLAP_ABI *changed)(const clap_host *host);
};

static_assert(sizeof(clap_host_latency) == 1 * 8);

} // extern "C"
