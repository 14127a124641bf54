// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Thread-check extension: lets the plug-in assert which symbolic thread
// (main or audio) it is on, for debug checks of the threading contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

extern "C" {

// Callable from any thread.
struct clap_host_thread_check {
    bool(CLAP_ABI *is_main_thread)(const clap_host *host);
    bool(CLAP_ABI *is_audio_thread)(const clap_host *host);
};

static_assert(offsetof(clap_host_thread_check, is_audio_thread) == 8);
static_assert(sizeof(clap_host_thread_check) == 2 * 8);

} // extern "C"
