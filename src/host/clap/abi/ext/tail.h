// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Tail extension: how many frames of output remain after the input goes
// silent, used by the host with CLAP_PROCESS_TAIL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

extern "C" {

struct clap_plugin_tail {
    // Frames; INT32_MAX or more means an endless tail. Main or audio thread.
    uint32_t(CLAP_ABI *get)(const clap_plugin *plugin);
};

static_assert(sizeof(clap_plugin_tail) == 1 * 8);

struct clap_host_tail {
    // Audio thread.
    void(CLAP_ABI *changed)(const clap_host *host);
};

static_assert(sizeof(clap_host_tail) == 1 * 8);

} // extern "C"
