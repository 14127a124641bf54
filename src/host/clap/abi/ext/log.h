// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Log extension: the host's log sink and the severities it understands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

using clap_log_severity = int32_t;

inline constexpr clap_log_severity CLAP_LOG_DEBUG = 0;
inline constexpr clap_log_severity CLAP_LOG_INFO = 1;
inline constexpr clap_log_severity CLAP_LOG_WARNING = 2;
inline constexpr clap_log_severity CLAP_LOG_ERROR = 3;
inline constexpr clap_log_severity CLAP_LOG_FATAL = 4;
// For reporting contract violations by the other side.
inline constexpr clap_log_severity CLAP_LOG_HOST_MISBEHAVING = 5;
inline constexpr clap_log_severity CLAP_LOG_PLUGIN_MISBEHAVING = 6;

extern "C" {

struct clap_host_log {
    // Any thread; msg is a null-terminated UTF-8 string.
    void(CLAP_ABI *log)(const clap_host *host, clap_log_severity severity, const char *msg);
};

static_assert(sizeof(clap_host_log) == 1 * 8);

} // extern "C"
