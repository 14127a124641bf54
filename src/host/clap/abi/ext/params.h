// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Params extension: the plug-in describes its parameters and converts values
// to and from text; the host side lets the plug-in announce changes to that
// description and ask for a flush when it has edits to send while idle.
// Values travel as events (events.h), during process() or flush().
#pragma once

#include <cstddef>
#include <cstdint>

#include "../events.h"
#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

using clap_param_info_flags = uint32_t;

// clap_param_info::flags bits.
inline constexpr clap_param_info_flags CLAP_PARAM_IS_STEPPED = 1u << 0; // value truncated to integer
inline constexpr clap_param_info_flags CLAP_PARAM_IS_PERIODIC = 1u << 1;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_READONLY = 1u << 3;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_BYPASS = 1u << 4; // implies stepped, 0 = off
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE = 1u << 10;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14;
inline constexpr clap_param_info_flags CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_ENUM = 1u << 16; // needs IS_STEPPED too

using clap_param_rescan_flags = uint32_t;

inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_VALUES = 1u << 0;
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_TEXT = 1u << 1;
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_INFO = 1u << 2;
// Everything, including the list itself and cookies; only while deactivated.
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_ALL = 1u << 3;

using clap_param_clear_flags = uint32_t;

inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_ALL = 1u << 0;
inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1;
inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2;

extern "C" {

struct clap_param_info {
    clap_id id; // never changes for a given parameter
    clap_param_info_flags flags;

    // Ours, echoed back in param events so lookups can skip a map search.
    // The host may also send null; a full rescan invalidates it.
    void *cookie;

    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE]; // "/"-separated grouping, may be empty

    // Plain values; all finite, default within [min, max].
    double min_value;
    double max_value;
    double default_value;
};

static_assert(offsetof(clap_param_info, flags) == 4);
static_assert(offsetof(clap_param_info, cookie) == 8);
static_assert(offsetof(clap_param_info, name) == 16);
static_assert(offsetof(clap_param_info, module) == 272);
static_assert(offsetof(clap_param_info, min_value) == 1296);
static_assert(offsetof(clap_param_info, max_value) == 1304);
static_assert(offsetof(clap_param_info, default_value) == 1312);
static_assert(sizeof(clap_param_info) == 1320);

// All but flush are main-thread calls. flush runs on the audio thread when
// active (main thread otherwise) and never concurrently with process().
struct clap_plugin_params {
    uint32_t(CLAP_ABI *count)(const clap_plugin *plugin);
    bool(CLAP_ABI *get_info)(const clap_plugin *plugin, uint32_t param_index,
                             clap_param_info *param_info);
    bool(CLAP_ABI *get_value)(const clap_plugin *plugin, clap_id param_id, double *out_value);
    // Writes a null-terminated UTF-8 string of at most out_buffer_capacity bytes.
    bool(CLAP_ABI *value_to_text)(const clap_plugin *plugin, clap_id param_id, double value,
                                  char *out_buffer, uint32_t out_buffer_capacity);
    bool(CLAP_ABI *text_to_value)(const clap_plugin *plugin, clap_id param_id,
                                  const char *param_value_text, double *out_value);
    void(CLAP_ABI *flush)(const clap_plugin *plugin, const clap_input_events *in,
                          const clap_output_events *out);
};

static_assert(offsetof(clap_plugin_params, get_info) == 8);
static_assert(offsetof(clap_plugin_params, get_value) == 16);
static_assert(offsetof(clap_plugin_params, value_to_text) == 24);
static_assert(offsetof(clap_plugin_params, text_to_value) == 32);
static_assert(offsetof(clap_plugin_params, flush) == 40);
static_assert(sizeof(clap_plugin_params) == 6 * 8);

struct clap_host_params {
    void(CLAP_ABI *rescan)(const clap_host *host, clap_param_rescan_flags flags);
    // Drop what the host holds for a parameter that vanished or whose id is reused.
    void(CLAP_ABI *clear)(const clap_host *host, clap_id param_id, clap_param_clear_flags flags);
    // Leads to a process() or params flush() call. Any thread but the audio
    // thread: there the pending output can simply go out with process().
    void(CLAP_ABI *request_flush)(const clap_host *host);
};

static_assert(offsetof(clap_host_params, clear) == 8);
static_assert(offsetof(clap_host_params, request_flush) == 16);
static_assert(sizeof(clap_host_params) == 3 * 8);

} // extern "C"
