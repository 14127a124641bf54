// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Arguments of clap_plugin::process: audio buffers, the per-block context,
// and the status values process() may return.
#pragma once

#include <cstddef>
#include <cstdint>

#include "events.h"
#include "id.h"

using clap_process_status = int32_t;

inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0; // host discards the output
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3; // ask clap_plugin_tail
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4; // idle until input changes

extern "C" {

// One port's channels. Exactly one of data32/data64 is set. Bit i of
// constant_mask says channel i holds one value throughout the block; it is a
// hint only, the samples are still filled in.
struct clap_audio_buffer {
    float **data32;
    double **data64;
    uint32_t channel_count;
    uint32_t latency; // to/from the audio interface, in frames
    uint64_t constant_mask;
};

static_assert(offsetof(clap_audio_buffer, data64) == 8);
static_assert(offsetof(clap_audio_buffer, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer, latency) == 20);
static_assert(offsetof(clap_audio_buffer, constant_mask) == 24);
static_assert(sizeof(clap_audio_buffer) == 32);

struct clap_process {
    // Monotonic frame counter for this instance, or -1 when unknown.
    int64_t steady_time;
    uint32_t frames_count;

    // Transport at frame 0; null when the host has no timeline.
    const clap_event_transport *transport;

    // Indexed like the ports reported by clap_plugin_audio_ports.
    const clap_audio_buffer *audio_inputs;
    clap_audio_buffer *audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;

    const clap_input_events *in_events;
    const clap_output_events *out_events;
};

static_assert(offsetof(clap_process, frames_count) == 8);
static_assert(offsetof(clap_process, transport) == 16);
static_assert(offsetof(clap_process, audio_inputs) == 24);
static_assert(offsetof(clap_process, audio_outputs) == 32);
static_assert(offsetof(clap_process, audio_inputs_count) == 40);
static_assert(offsetof(clap_process, audio_outputs_count) == 44);
static_assert(offsetof(clap_process, in_events) == 48);
static_assert(offsetof(clap_process, out_events) == 56);
static_assert(sizeof(clap_process) == 64);

} // extern "C"
