// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// POSIX fd-support extension: the plug-in registers file descriptors (e.g.
// its X11 connection) with the host's poll loop and is called back on the
// main thread when they become ready.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

using clap_posix_fd_flags_t = uint32_t;

// Interest mask when registering, readiness mask in on_fd.
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_ERROR = 1u << 2;

extern "C" {

struct clap_plugin_posix_fd_support {
    // Level-triggered: drop WRITE interest via modify_fd once done writing,
    // or this keeps firing.
    void(CLAP_ABI *on_fd)(const clap_plugin *plugin, int fd, clap_posix_fd_flags_t flags);
};

static_assert(sizeof(clap_plugin_posix_fd_support) == 1 * 8);

// Main thread.
struct clap_host_posix_fd_support {
    bool(CLAP_ABI *register_fd)(const clap_host *host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI *modify_fd)(const clap_host *host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI *unregister_fd)(const clap_host *host, int fd);
};

static_assert(offsetof(clap_host_posix_fd_support, modify_fd) == 8);
static_assert(offsetof(clap_host_posix_fd_support, unregister_fd) == 16);
static_assert(sizeof(clap_host_posix_fd_support) == 3 * 8);

} // extern "C"
