// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The version triple, the entry table a plug-in binary exports as
// `clap_entry`, and the host-side compatibility check on a version.
#pragma once

#include <cstddef>
#include <cstdint>

#include "id.h"

extern "C" {

struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

static_assert(sizeof(clap_version) == 12);
static_assert(alignof(clap_version) == 4);

// init and deinit may arrive on any thread but never overlap each other or
// any other call into the binary; get_factory is fully thread-safe.
struct clap_plugin_entry {
    struct clap_version clap_version; // the CLAP version the binary was built against

    bool(CLAP_ABI *init)(const char *plugin_path);
    void(CLAP_ABI *deinit)(void);
    // Returns null for factories the binary does not provide.
    const void *(CLAP_ABI *get_factory)(const char *factory_id);
};

static_assert(offsetof(clap_plugin_entry, init) == 16);
static_assert(offsetof(clap_plugin_entry, deinit) == 24);
static_assert(offsetof(clap_plugin_entry, get_factory) == 32);
static_assert(sizeof(clap_plugin_entry) == 40);

// Defined by the plug-in; hosts look this name up in the shared library.
CLAP_EXPORT extern const clap_plugin_entry clap_entry;

} // extern "C"

inline constexpr uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr uint32_t CLAP_VERSION_REVISION = 2;

inline constexpr clap_version CLAP_VERSION{CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR,
                                           CLAP_VERSION_REVISION};

// 0.x releases were development snapshots with no stable ABI; every 1.x is
// binary compatible with every other.
[[nodiscard]] constexpr bool clap_version_is_compatible(const clap_version v) noexcept
{
    return v.major >= 1;
}
