// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Timer-support extension: periodic main-thread callbacks driven by the
// host's event loop (needed on Linux, where there is no shared GUI loop).
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

extern "C" {

struct clap_plugin_timer_support {
    // Main thread.
    void(CLAP_ABI *on_timer)(const clap_plugin *plugin, clap_id timer_id);
};

static_assert(sizeof(clap_plugin_timer_support) == 1 * 8);

// Main thread. The host may lengthen very short periods; ~30 Hz is safe.
struct clap_host_timer_support {
    bool(CLAP_ABI *register_timer)(const clap_host *host, uint32_t period_ms, clap_id *timer_id);
    bool(CLAP_ABI *unregister_timer)(const clap_host *host, clap_id timer_id);
};

static_assert(offsetof(clap_host_timer_support, unregister_timer) == 8);
static_assert(sizeof(clap_host_timer_support) == 2 * 8);

} // extern "C"
