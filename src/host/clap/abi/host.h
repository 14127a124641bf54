// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The host object a plug-in receives at creation: identification strings,
// extension lookup, and the three asynchronous requests a plug-in can make.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry.h"
#include "id.h"

extern "C" {

struct clap_host {
    struct clap_version clap_version;

    void *host_data; // the host's; a plug-in must not touch it

    const char *name; // mandatory
    const char *vendor;
    const char *url;
    const char *version; // mandatory

    // Not callable before clap_plugin::init has been entered.
    const void *(CLAP_ABI *get_extension)(const clap_host *host, const char *extension_id);
    // Ask for deactivate + activate, e.g. after a latency change while active.
    void(CLAP_ABI *request_restart)(const clap_host *host);
    // Ask to be activated and processed (wakes a sleeping plug-in).
    void(CLAP_ABI *request_process)(const clap_host *host);
    // Ask for a later clap_plugin::on_main_thread call.
    void(CLAP_ABI *request_callback)(const clap_host *host);
};

static_assert(offsetof(clap_host, host_data) == 16);
static_assert(offsetof(clap_host, name) == 24);
static_assert(offsetof(clap_host, version) == 48);
static_assert(offsetof(clap_host, get_extension) == 56);
static_assert(offsetof(clap_host, request_callback) == 80);
static_assert(sizeof(clap_host) == 88);

} // extern "C"
