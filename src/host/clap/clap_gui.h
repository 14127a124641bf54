// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClapGui: the instance's editor as a CLAP host sees it through "clap.gui",
// with frames driven by the host's timer ("clap.timer-support") and the X
// connection watched through "clap.posix-fd-support" where windows are X11.
// The editor cannot be resized; its size follows the host's scale factor.
//
// Threads: the host's main thread for every call (the GUI thread under CLAP).
#pragma once

#include "editor/clipper_editor.h"
#include "host/clap/abi/ext/gui.h"
#include "host/clap/abi/ext/posix_fd_support.h"
#include "host/clap/abi/ext/timer_support.h"
#include "host/gesture_tracker.h"

#include <memory>
#include <optional>

class ClapGui {
public:
    ClapGui(const clap_host* host, std::shared_ptr<ClipperEditor> editor, GestureSink& sink);
    ~ClapGui();

    // Looks up the host's extensions; the host's init call.
    void init();

    [[nodiscard]] bool is_api_supported(const char* api, bool is_floating) const noexcept;
    [[nodiscard]] bool preferred_api(const char** api, bool* is_floating) const noexcept;
    bool create(const char* api, bool is_floating);
    void destroy();
    bool set_scale(double scale) noexcept;
    bool size(std::uint32_t& width, std::uint32_t& height) const noexcept;
    bool set_parent(const clap_window& window);
    // The host's show (true) and hide (false), kept for a window opened later.
    void show(bool shown);
    void on_timer(clap_id timer_id);
    void on_fd(int fd);
    // Asks the host to resize an open window to the editor's stored size.
    void request_resize() const;

    [[nodiscard]] bool is_open() const noexcept { return static_cast<bool>(window_); }
    // Tests: the open window, if any.
    [[nodiscard]] EditorWindowHandle& window() noexcept { return window_; }

private:
    void close_window();

    const clap_host* host_;
    std::shared_ptr<ClipperEditor> editor_;
    GestureTracker gestures_;
    const clap_host_gui* host_gui_ = nullptr;
    const clap_host_timer_support* host_timer_ = nullptr;
    const clap_host_posix_fd_support* host_fd_ = nullptr;

    bool created_ = false;
    bool shown_ = true;
    EditorWindowHandle window_;
    std::optional<clap_id> timer_;
    int watched_fd_ = -1;
};

extern const clap_plugin_gui CLAP_GUI_EXTENSION;
extern const clap_plugin_timer_support CLAP_TIMER_SUPPORT_EXTENSION;
extern const clap_plugin_posix_fd_support CLAP_POSIX_FD_SUPPORT_EXTENSION;
