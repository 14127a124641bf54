// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// What a plug-in instance looks like to the host: its static descriptor and
// the clap_plugin vtable the host drives through activation and processing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry.h"
#include "host.h"
#include "id.h"
#include "process.h"

extern "C" {

// All strings are UTF-8 and owned by the plug-in for the life of the binary.
// id and name are mandatory; the others may be empty.
struct clap_plugin_descriptor {
    struct clap_version clap_version;

    const char *id; // reverse-domain style, stable across releases
    const char *name;
    const char *vendor;
    const char *url;
    const char *manual_url;
    const char *support_url;
    const char *version;
    const char *description;
    // Null-terminated list of feature tags ("audio-effect", "stereo", ...).
    const char *const *features;
};

static_assert(offsetof(clap_plugin_descriptor, id) == 16);
static_assert(offsetof(clap_plugin_descriptor, name) == 24);
static_assert(offsetof(clap_plugin_descriptor, version) == 64);
static_assert(offsetof(clap_plugin_descriptor, features) == 80);
static_assert(sizeof(clap_plugin_descriptor) == 88);

// The thread each call may arrive on is the contract the core must honour:
// init/destroy/activate/deactivate on the main thread; start/stop_processing,
// reset and process on the audio thread while active; get_extension anywhere.
struct clap_plugin {
    const clap_plugin_descriptor *desc;
    void *plugin_data; // ours; the host never touches it

    bool(CLAP_ABI *init)(const clap_plugin *plugin);
    // Only called once the instance is deactivated.
    void(CLAP_ABI *destroy)(const clap_plugin *plugin);
    // Frame counts of later process() calls lie in [min_frames_count, max_frames_count].
    bool(CLAP_ABI *activate)(const clap_plugin *plugin, double sample_rate,
                             uint32_t min_frames_count, uint32_t max_frames_count);
    void(CLAP_ABI *deactivate)(const clap_plugin *plugin);
    bool(CLAP_ABI *start_processing)(const clap_plugin *plugin);
    void(CLAP_ABI *stop_processing)(const clap_plugin *plugin);
    // Drop all DSP history (filters, envelopes, ...) but keep parameter values.
    void(CLAP_ABI *reset)(const clap_plugin *plugin);
    // Pointers inside *process are only valid until the call returns.
    clap_process_status(CLAP_ABI *process)(const clap_plugin *plugin,
                                           const clap_process *process);
    // Returns null for unsupported extensions; the table stays owned by the plug-in.
    const void *(CLAP_ABI *get_extension)(const clap_plugin *plugin, const char *id);
    // Answer to clap_host::request_callback.
    void(CLAP_ABI *on_main_thread)(const clap_plugin *plugin);
};

static_assert(offsetof(clap_plugin, plugin_data) == 8);
static_assert(offsetof(clap_plugin, init) == 16);
static_assert(offsetof(clap_plugin, activate) == 32);
static_assert(offsetof(clap_plugin, reset) == 64);
static_assert(offsetof(clap_plugin, process) == 72);
static_assert(offsetof(clap_plugin, get_extension) == 80);
static_assert(offsetof(clap_plugin, on_main_thread) == 88);
static_assert(sizeof(clap_plugin) == 12 * 8);

} // extern "C"
