// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Remote-controls extension: pages of up to eight parameters, grouped in
// sections, that a host maps onto the knobs of a hardware controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
// The last draft id of the identical interface; older hosts still ask for it.
inline constexpr char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

inline constexpr uint32_t CLAP_REMOTE_CONTROLS_COUNT = 8;

extern "C" {

struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    // Unused slots hold CLAP_INVALID_ID.
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];

    // True when the page belongs to the loaded preset rather than the device.
    bool is_for_preset;
};

static_assert(offsetof(clap_remote_controls_page, page_id) == 256);
static_assert(offsetof(clap_remote_controls_page, page_name) == 260);
static_assert(offsetof(clap_remote_controls_page, param_ids) == 516);
static_assert(offsetof(clap_remote_controls_page, is_for_preset) == 548);
static_assert(sizeof(clap_remote_controls_page) == 552);

// Main thread.
struct clap_plugin_remote_controls {
    uint32_t(CLAP_ABI *count)(const clap_plugin *plugin);
    bool(CLAP_ABI *get)(const clap_plugin *plugin, uint32_t page_index,
                        clap_remote_controls_page *page);
};

static_assert(offsetof(clap_plugin_remote_controls, get) == 8);
static_assert(sizeof(clap_plugin_remote_controls) == 2 * 8);

// Main thread.
struct clap_host_remote_controls {
    void(CLAP_ABI *changed)(const clap_host *host);
    // Hint that the user is editing what this page controls in our GUI.
    void(CLAP_ABI *suggest_page)(const clap_host *host, clap_id page_id);
};

static_assert(offsetof(clap_host_remote_controls, suggest_page) == 8);
static_assert(sizeof(clap_host_remote_controls) == 2 * 8);

} // extern "C"
