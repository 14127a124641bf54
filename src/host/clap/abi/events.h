// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Events exchanged inside process() and params flush(): the common header,
// the core event space and its type numbers, the parameter and transport
// payloads, and the input/output list interfaces. Note and MIDI payloads are
// not declared: we neither consume nor emit them (their type numbers are kept
// so unknown events can be recognised and skipped by type).
#pragma once

#include <cstddef>
#include <cstdint>

#include "id.h"

// Musical and wall-clock positions are fixed point with 31 fractional bits.
using clap_beattime = int64_t;
using clap_sectime = int64_t;
inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t{1} << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t{1} << 31;

// space_id of every event declared here.
inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// clap_event_header::flags bits.
inline constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;     // caused by a live user gesture
inline constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1; // host must not record it as automation

// clap_event_header::type values in the core space.
inline constexpr uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr uint16_t CLAP_EVENT_MIDI2 = 12;

// clap_event_transport::flags bits.
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
inline constexpr uint32_t CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
inline constexpr uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
inline constexpr uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

extern "C" {

// Every event starts with this header. size covers the whole event, so a
// reader can skip (or memcpy) events whose type it does not know.
struct clap_event_header {
    uint32_t size;
    uint32_t time; // frame offset inside the current block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

static_assert(offsetof(clap_event_header, time) == 4);
static_assert(offsetof(clap_event_header, space_id) == 8);
static_assert(offsetof(clap_event_header, type) == 10);
static_assert(offsetof(clap_event_header, flags) == 12);
static_assert(sizeof(clap_event_header) == 16);

// CLAP_EVENT_PARAM_VALUE. note_id/port_index/channel/key narrow the target to
// a voice; -1 in any of them is a wildcard, so a global change is all -1.
struct clap_event_param_value {
    clap_event_header header;

    clap_id param_id;
    void *cookie; // clap_param_info::cookie as we published it, or null

    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;

    double value; // plain (unnormalised) value
};

static_assert(offsetof(clap_event_param_value, param_id) == 16);
static_assert(offsetof(clap_event_param_value, cookie) == 24);
static_assert(offsetof(clap_event_param_value, note_id) == 32);
static_assert(offsetof(clap_event_param_value, port_index) == 36);
static_assert(offsetof(clap_event_param_value, channel) == 38);
static_assert(offsetof(clap_event_param_value, key) == 40);
static_assert(offsetof(clap_event_param_value, value) == 48);
static_assert(sizeof(clap_event_param_value) == 56);

// CLAP_EVENT_PARAM_MOD: an offset added on top of the current value.
struct clap_event_param_mod {
    clap_event_header header;

    clap_id param_id;
    void *cookie;

    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;

    double amount; // in plain-value units
};

static_assert(offsetof(clap_event_param_mod, param_id) == 16);
static_assert(offsetof(clap_event_param_mod, cookie) == 24);
static_assert(offsetof(clap_event_param_mod, note_id) == 32);
static_assert(offsetof(clap_event_param_mod, key) == 40);
static_assert(offsetof(clap_event_param_mod, amount) == 48);
static_assert(sizeof(clap_event_param_mod) == 56);

// CLAP_EVENT_PARAM_GESTURE_BEGIN / _END bracket a user's edit of one parameter.
struct clap_event_param_gesture {
    clap_event_header header;

    clap_id param_id;
};

static_assert(offsetof(clap_event_param_gesture, param_id) == 16);
static_assert(sizeof(clap_event_param_gesture) == 20);

// CLAP_EVENT_TRANSPORT, also handed over as clap_process::transport for the
// state at frame 0. Fields are meaningful only when the matching flag is set.
struct clap_event_transport {
    clap_event_header header;

    uint32_t flags;

    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;

    double tempo;     // bpm
    double tempo_inc; // per-frame tempo change until the next transport event

    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;

    clap_beattime bar_start;
    int32_t bar_number; // zero-based

    uint16_t tsig_num;
    uint16_t tsig_denom;
};

static_assert(offsetof(clap_event_transport, flags) == 16);
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport, song_pos_seconds) == 32);
static_assert(offsetof(clap_event_transport, tempo) == 40);
static_assert(offsetof(clap_event_transport, tempo_inc) == 48);
static_assert(offsetof(clap_event_transport, loop_start_beats) == 56);
static_assert(offsetof(clap_event_transport, loop_end_beats) == 64);
static_assert(offsetof(clap_event_transport, loop_start_seconds) == 72);
static_assert(offsetof(clap_event_transport, loop_end_seconds) == 80);
static_assert(offsetof(clap_event_transport, bar_start) == 88);
static_assert(offsetof(clap_event_transport, bar_number) == 96);
static_assert(offsetof(clap_event_transport, tsig_num) == 100);
static_assert(offsetof(clap_event_transport, tsig_denom) == 102);
static_assert(sizeof(clap_event_transport) == 104);

// Events arrive sorted by time. The list owns them; do not free or keep them.
struct clap_input_events {
    void *ctx;

    uint32_t(CLAP_ABI *size)(const clap_input_events *list);
    const clap_event_header *(CLAP_ABI *get)(const clap_input_events *list, uint32_t index);
};

static_assert(offsetof(clap_input_events, size) == 8);
static_assert(offsetof(clap_input_events, get) == 16);
static_assert(sizeof(clap_input_events) == 3 * 8);

// The host copies each pushed event; pushes must be in time order.
// try_push returns false when the host could not take the event.
struct clap_output_events {
    void *ctx;

    bool(CLAP_ABI *try_push)(const clap_output_events *list, const clap_event_header *event);
};

static_assert(offsetof(clap_output_events, try_push) == 8);
static_assert(sizeof(clap_output_events) == 2 * 8);

} // extern "C"
