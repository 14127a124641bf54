// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Track-info extension: the plug-in asks the host about the track it sits on
// (name, colour, channel layout, return/bus/master) to pick sensible defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
// The last draft id of the identical interface; older hosts still offer it.
inline constexpr char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

// clap_track_info::flags bits; the HAS_ bits say which fields are filled in.
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_TRACK_NAME = uint64_t{1} << 0;
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_TRACK_COLOR = uint64_t{1} << 1;
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = uint64_t{1} << 2;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = uint64_t{1} << 3;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_BUS = uint64_t{1} << 4;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_MASTER = uint64_t{1} << 5;

extern "C" {

struct clap_color {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

static_assert(sizeof(clap_color) == 4);
static_assert(alignof(clap_color) == 1);

struct clap_track_info {
    uint64_t flags;

    char name[CLAP_NAME_SIZE];
    clap_color color;

    // Same meaning as in clap_audio_port_info.
    int32_t audio_channel_count;
    const char *audio_port_type;
};

static_assert(offsetof(clap_track_info, name) == 8);
static_assert(offsetof(clap_track_info, color) == 264);
static_assert(offsetof(clap_track_info, audio_channel_count) == 268);
static_assert(offsetof(clap_track_info, audio_port_type) == 272);
static_assert(sizeof(clap_track_info) == 280);

struct clap_plugin_track_info {
    // Main thread; query the host again for the new values.
    void(CLAP_ABI *changed)(const clap_plugin *plugin);
};

static_assert(sizeof(clap_plugin_track_info) == 1 * 8);

struct clap_host_track_info {
    // Main thread.
    bool(CLAP_ABI *get)(const clap_host *host, clap_track_info *info);
};

static_assert(sizeof(clap_host_track_info) == 1 * 8);

} // extern "C"
