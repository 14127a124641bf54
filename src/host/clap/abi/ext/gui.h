// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// GUI extension: window-system names, the window handle the host passes in,
// resize hints, and the plug-in and host sides of showing and sizing an
// editor, either embedded in a host window or floating.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host.h"
#include "../id.h"
#include "../plugin.h"

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";

// Values of clap_window::api. Sizes are physical pixels except for cocoa,
// which uses logical pixels (and never receives set_scale).
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland"; // floating only

extern "C" {

using clap_hwnd = void *;
using clap_nsview = void *;
// An X11 Window id. unsigned long is 4 bytes on Windows, but the union is
// sized by its pointer members, so the layout is the same everywhere.
using clap_xwnd = unsigned long;

struct clap_window {
    const char *api; // one of CLAP_WINDOW_API_*
    union {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        void *ptr; // window systems not named above
    };
};

static_assert(offsetof(clap_window, cocoa) == 8);
static_assert(offsetof(clap_window, x11) == 8);
static_assert(offsetof(clap_window, win32) == 8);
static_assert(offsetof(clap_window, ptr) == 8);
static_assert(sizeof(clap_window) == 16);

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;

    // Ignored unless both directions are resizable; the ratio is ignored
    // unless preserve_aspect_ratio is set.
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

static_assert(offsetof(clap_gui_resize_hints, can_resize_vertically) == 1);
static_assert(offsetof(clap_gui_resize_hints, preserve_aspect_ratio) == 2);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_height) == 8);
static_assert(sizeof(clap_gui_resize_hints) == 12);

// Main thread throughout. The size and parent calls apply to embedded
// windows, set_transient and suggest_title to floating ones.
struct clap_plugin_gui {
    bool(CLAP_ABI *is_api_supported)(const clap_plugin *plugin, const char *api,
                                     bool is_floating);
    // *api must be set to one of the CLAP_WINDOW_API_* arrays, not a copy.
    bool(CLAP_ABI *get_preferred_api)(const clap_plugin *plugin, const char **api,
                                      bool *is_floating);
    bool(CLAP_ABI *create)(const clap_plugin *plugin, const char *api, bool is_floating);
    void(CLAP_ABI *destroy)(const clap_plugin *plugin);
    // 2.0 means 200 %. Returning false tells the host the scale was ignored.
    bool(CLAP_ABI *set_scale)(const clap_plugin *plugin, double scale);
    bool(CLAP_ABI *get_size)(const clap_plugin *plugin, uint32_t *width, uint32_t *height);
    bool(CLAP_ABI *can_resize)(const clap_plugin *plugin);
    bool(CLAP_ABI *get_resize_hints)(const clap_plugin *plugin, clap_gui_resize_hints *hints);
    // Rounds the proposed size to the nearest one we accept; does not resize.
    bool(CLAP_ABI *adjust_size)(const clap_plugin *plugin, uint32_t *width, uint32_t *height);
    bool(CLAP_ABI *set_size)(const clap_plugin *plugin, uint32_t width, uint32_t height);
    bool(CLAP_ABI *set_parent)(const clap_plugin *plugin, const clap_window *window);
    bool(CLAP_ABI *set_transient)(const clap_plugin *plugin, const clap_window *window);
    void(CLAP_ABI *suggest_title)(const clap_plugin *plugin, const char *title);
    bool(CLAP_ABI *show)(const clap_plugin *plugin);
    // Hides without freeing anything; destroy() does that.
    bool(CLAP_ABI *hide)(const clap_plugin *plugin);
};

static_assert(offsetof(clap_plugin_gui, get_preferred_api) == 8);
static_assert(offsetof(clap_plugin_gui, create) == 16);
static_assert(offsetof(clap_plugin_gui, destroy) == 24);
static_assert(offsetof(clap_plugin_gui, set_scale) == 32);
static_assert(offsetof(clap_plugin_gui, get_size) == 40);
static_assert(offsetof(clap_plugin_gui, can_resize) == 48);
static_assert(offsetof(clap_plugin_gui, get_resize_hints) == 56);
static_assert(offsetof(clap_plugin_gui, adjust_size) == 64);
static_assert(offsetof(clap_plugin_gui, set_size) == 72);
static_assert(offsetof(clap_plugin_gui, set_parent) == 80);
static_assert(offsetof(clap_plugin_gui, set_transient) == 88);
static_assert(offsetof(clap_plugin_gui, suggest_title) == 96);
static_assert(offsetof(clap_plugin_gui, show) == 104);
static_assert(offsetof(clap_plugin_gui, hide) == 112);
static_assert(sizeof(clap_plugin_gui) == 15 * 8);

// Callable from any thread.
struct clap_host_gui {
    void(CLAP_ABI *resize_hints_changed)(const clap_host *host);
    // true = accepted (no set_size follows). Off the main thread it only means
    // queued; a later set_size may then revert it.
    bool(CLAP_ABI *request_resize)(const clap_host *host, uint32_t width, uint32_t height);
    bool(CLAP_ABI *request_show)(const clap_host *host);
    bool(CLAP_ABI *request_hide)(const clap_host *host);
    // The floating window was closed or the GUI connection lost; with
    // was_destroyed the host must still call clap_plugin_gui::destroy.
    void(CLAP_ABI *closed)(const clap_host *host, bool was_destroyed);
};

static_assert(offsetof(clap_host_gui, request_resize) == 8);
static_assert(offsetof(clap_host_gui, request_show) == 16);
static_assert(offsetof(clap_host_gui, request_hide) == 24);
static_assert(offsetof(clap_host_gui, closed) == 32);
static_assert(sizeof(clap_host_gui) == 5 * 8);

} // extern "C"
