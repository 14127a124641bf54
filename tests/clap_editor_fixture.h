// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The built module's CLAP plug-in in a host with a parent X window: the
// module loaded once with dlopen, as hosts load it, one instance per test
// with its gui, timer, fd and params extensions, and a loop iteration that
// runs the timers and readable fds as a host's event loop does.
// Include after editor_host_fixture.h (Xlib's macros).
#pragma once

#include "clap_test_host.h"
#include "editor_host_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

// The module stays loaded for the whole test program, as in a host.
inline const clap_plugin_entry& clap_module() {
    static const clap_plugin_entry* loaded = [] {
        void* module = dlopen(TARNWICK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!module) throw std::runtime_error(dlerror());
        const auto* e = static_cast<const clap_plugin_entry*>(dlsym(module, "clap_entry"));
        if (!e || !e->init(TARNWICK_MODULE_PATH)) throw std::runtime_error("no usable clap_entry");
        return e;
    }();
    return *loaded;
}

class ClapEditorFixture : public ParentWindowFixture {
protected:
    static constexpr char PLUGIN_ID[] = "com.tarnwick.tarnwick";

    void SetUp() override {
        ParentWindowFixture::SetUp();
        const auto& factory =
            *static_cast<const clap_plugin_factory*>(clap_module().get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin_ = factory.create_plugin(&factory, &host_.host, PLUGIN_ID);
        ASSERT_NE(plugin_, nullptr);
        ASSERT_TRUE(plugin_->init(plugin_));
        gui_ = static_cast<const clap_plugin_gui*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
        timer_ = static_cast<const clap_plugin_timer_support*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
        fd_ = static_cast<const clap_plugin_posix_fd_support*>(
            plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
        params_ = static_cast<const clap_plugin_params*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        ASSERT_NE(gui_, nullptr);
        ASSERT_NE(timer_, nullptr);
        ASSERT_NE(fd_, nullptr);
        ASSERT_NE(params_, nullptr);
    }
    void TearDown() override {
        if (plugin_) {
            if (activated_) plugin_->deactivate(plugin_);
            plugin_->destroy(plugin_);
        }
        ParentWindowFixture::TearDown();
    }

    void loop_iteration() override {
        // Copies: a callback may register or unregister.
        const auto timers = host_.timers;
        for (const auto& [id, period] : timers) timer_->on_timer(plugin_, id);
        const auto fds = host_.fds;
        for (const auto& [fd, flags] : fds) {
            if (readable(fd)) fd_->on_fd(plugin_, fd, CLAP_POSIX_FD_READ);
        }
    }

    TestHost host_;
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_gui* gui_ = nullptr;
    const clap_plugin_timer_support* timer_ = nullptr;
    const clap_plugin_posix_fd_support* fd_ = nullptr;
    const clap_plugin_params* params_ = nullptr;
    bool activated_ = false;
};
