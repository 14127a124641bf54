// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClapPlugin: one plug-in instance as a CLAP host sees it. It owns the core
// ClipperPlugin and translates every CLAP call into core terms; the ABI tables
// in the clap_*.cpp files are thin slots that check pointers and call here.
//
// Threads, as the CLAP standard assigns them:
//   main thread  — init, activate/deactivate, extensions' queries, state
//                  save/load, on_main_thread;
//   audio thread — start/stop_processing, reset, process, and flush while active;
//   editor       — the GestureSink calls (pushes only, never the parameters).
// Everything the audio thread touches is in the "real-time state" block below.
#pragma once

#include "host/clap/abi/events.h"
#include "host/clap/abi/ext/params.h"
#include "host/clap/abi/ext/render.h"
#include "host/clap/abi/ext/thread_check.h"
#include "host/clap/abi/ext/track_info.h"
#include "host/clap/abi/host.h"
#include "host/clap/abi/plugin.h"
#include "host/clap/abi/process.h"
#include "host/clap/abi/stream.h"
#include "editor/gesture_sink.h"
#include "host/main_thread_tasks.h"
#include "host/param_edit_queue.h"
#include "host/param_registry.h"
#include "lib/clipper_plugin.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

inline constexpr std::size_t CLAP_MAIN_THREAD_QUEUE_CAPACITY = 2048;

struct ActivationSetup {
    float sample_rate;
    std::uint32_t min_frames;
    std::uint32_t max_frames;
};

class ClapGui;

class ClapPlugin final : public GestureSink {
public:
    ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    // The record handed to the host; its plugin_data points back here.
    [[nodiscard]] const clap_plugin* clap() const noexcept { return &clap_; }
    [[nodiscard]] static ClapPlugin* from(const clap_plugin* plugin) noexcept;

    // clap_plugin
    bool init();
    bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
    void deactivate() noexcept;
    bool start_processing() noexcept;
    void stop_processing() noexcept;
    void reset() noexcept;
    clap_process_status process(const clap_process& process) noexcept;
    const void* get_extension(const char* id);
    void on_main_thread();

    // clap.params
    bool param_info(std::uint32_t index, clap_param_info& info) const noexcept;
    bool param_value(clap_id id, double& value) const noexcept;
    bool value_to_text(clap_id id, double value, char* buffer, std::uint32_t capacity) const;
    bool text_to_value(clap_id id, const char* text, double& value) const;
    void flush(const clap_input_events* in, const clap_output_events* out) noexcept;

    // clap.state
    bool save(const clap_ostream& stream) const;
    bool load(const clap_istream& stream);

    // clap.audio-ports-config, clap.render, clap.track-info
    bool select_ports_config(clap_id id) const noexcept;
    bool set_render_mode(clap_plugin_render_mode mode) noexcept;
    void track_info_changed() noexcept;

    // GestureSink (editor thread)
    void begin_gesture(const FloatParameter& param) override;
    void set_normalized(const FloatParameter& param, float normalized) override;
    void end_gesture(const FloatParameter& param) override;

    [[nodiscard]] ClipperPlugin& core() noexcept { return plugin_; }
    [[nodiscard]] ClapGui& gui() noexcept { return *gui_; }
    [[nodiscard]] bool is_main_thread() const noexcept;

private:
    void handle_event(const clap_event_header& event) noexcept;
    void apply_value(clap_id id, double value) noexcept;
    void apply_modulation(clap_id id, double amount) noexcept;
    void report_edits(const clap_output_events* out, std::uint32_t time) noexcept;
    void request_flush() const noexcept;
    void push_edit(const ParamEdit& edit);
    void notify_editor(const MainThreadTask& task) noexcept;
    void run_task(const MainThreadTask& task);

    // Identity and host (set up once on the main thread).
    clap_plugin clap_{};
    clap_plugin_descriptor descriptor_;
    const clap_host* host_;
    const clap_host_params* host_params_ = nullptr;
    const clap_host_thread_check* host_thread_check_ = nullptr;
    const clap_host_track_info* host_track_info_ = nullptr;
    std::thread::id creator_thread_;

    // The core and its lookup tables.
    ClipperPlugin plugin_;
    std::shared_ptr<ClipperParams> params_;
    ParamRegistry registry_;

    // Real-time state: what the audio thread reads or writes.
    std::atomic<bool> active_{false};
    std::mutex instance_lock_;  // audio thread: try_lock only, never waits
    std::unique_ptr<ParamEditQueue> edits_;
    MainThreadTasks tasks_;

    // Main thread only.
    std::optional<ActivationSetup> setup_;
    clap_plugin_render_mode render_mode_ = CLAP_RENDER_REALTIME;
    std::unique_ptr<ClapGui> gui_;  // last: its window closes before anything else goes
};
