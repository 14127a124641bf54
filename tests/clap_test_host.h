// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A small CLAP host for tests: a clap_host with the params, thread-check, gui,
// timer-support and posix-fd-support extensions that records what the plug-in
// asks of it (the test itself calls the plug-in's timer and fd callbacks), event lists to feed and
// collect events, and byte streams for state. Test code only.
#pragma once

#include "host/clap/abi/entry.h"
#include "host/clap/abi/events.h"
#include "host/clap/abi/ext/gui.h"
#include "host/clap/abi/ext/params.h"
#include "host/clap/abi/ext/posix_fd_support.h"
#include "host/clap/abi/ext/state.h"
#include "host/clap/abi/ext/thread_check.h"
#include "host/clap/abi/ext/timer_support.h"
#include "host/clap/abi/factory.h"
#include "host/clap/abi/host.h"
#include "host/clap/abi/plugin.h"
#include "host/clap/abi/process.h"
#include "host/clap/abi/stream.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct TestHost {
    TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    clap_host host{};
    clap_host_params params{};
    clap_host_thread_check thread_check{};
    clap_host_gui gui{};
    clap_host_timer_support timer_support{};
    clap_host_posix_fd_support fd_support{};
    bool offer_params = true;
    std::atomic<int> rescans{0};
    std::atomic<int> flush_requests{0};
    std::atomic<int> callbacks{0};
    std::atomic<int> restarts{0};

    // Main thread only: request_resize calls, registered timers (id → period
    // in ms) and watched descriptors (fd → flags).
    struct Size {
        std::uint32_t width;
        std::uint32_t height;
        bool operator==(const Size&) const = default;
    };
    std::vector<Size> resize_requests;
    std::map<clap_id, std::uint32_t> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    clap_id next_timer_id = 7;
};

// Events of mixed types, stored back to back as a host would.
class InputEvents {
public:
    InputEvents();
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    void param_value(std::uint32_t time, clap_id id, double value);
    void param_mod(std::uint32_t time, clap_id id, double amount, std::int32_t note_id = -1);
    void gesture(std::uint32_t time, clap_id id, bool begin);
    void raw(const clap_event_header& header, std::size_t size);

    const clap_input_events* list() const { return &list_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size()); }
    const clap_event_header* at(std::uint32_t index) const;

private:
    std::vector<std::max_align_t> storage_;
    std::vector<std::size_t> offsets_;
    std::size_t used_ = 0;
    clap_input_events list_{};
};

struct CollectedEvent {
    std::uint16_t type;
    std::uint32_t time;
    std::uint32_t flags;
    clap_id id;
    double value;
};

class OutputEvents {
public:
    OutputEvents();
    const clap_output_events* list() const { return &list_; }
    std::vector<CollectedEvent> events;

private:
    clap_output_events list_{};
};

// Writes into a string; `refuse` makes every write fail.
struct OutputStream {
    OutputStream();
    clap_ostream stream{};
    std::string bytes;
    bool refuse = false;
};

// Reads from a string at most `piece` bytes per call.
struct InputStream {
    explicit InputStream(std::string data, std::uint64_t max_piece = UINT64_MAX);
    clap_istream stream{};
    std::string bytes;
    std::size_t position = 0;
    std::uint64_t piece;
};

// Stereo buffers for one process call with `frames` frames, inputs filled with `value`.
struct StereoBuffers {
    StereoBuffers(std::uint32_t frames, float value);
    std::vector<float> in_left, in_right, out_left, out_right;
    float* inputs[2];
    float* outputs[2];
    clap_audio_buffer input{};
    clap_audio_buffer output{};
    clap_process process{};

    // Both inputs: amplitude × sin(radians_per_frame × frame).
    void fill_sine(float amplitude, float radians_per_frame);
};

// One process call of `block` on a thread of its own, as a host's audio thread
// makes it: start_processing, process, stop_processing, with empty event
// lists. The plug-in must be active. False if starting or processing failed.
[[nodiscard]] bool process_on_audio_thread(const clap_plugin* plugin, StereoBuffers& block);
