// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "clap_test_host.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Implements the host's half of the CLAP C interface for tests. Constructors fill the callback
// tables with captureless lambdas, which find their C++ object again through host_data or ctx.
// Calls from the plug-in thus end up as counters, maps and vectors that a test can read, while
// InputEvents, InputStream and StereoBuffers supply data in the other direction. Because the
// tables hold the address of their owner, an object has to stay where it was built while the
// plug-in uses it.
TestHost& test_host(const clap_host* host) { return *static_cast<TestHost*>(host->host_data); }

}  // namespace

TestHost::TestHost() {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "tarnwick test host";
    host.vendor = "tests";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host* h, const char* id) -> const void* {
        TestHost& self = test_host(h);
        // With offer_params off, the params id matches none of the later comparisons and ends at
        // the null return, as for a host without the extension.
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0 && self.offer_params) return &self.params;
        if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &self.thread_check;
        if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &self.gui;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &self.timer_support;
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &self.fd_support;
        return nullptr;
    };
    host.request_restart = [](const clap_host* h) { ++test_host(h).restarts; };
    host.request_process = [](const clap_host*) {};
    host.request_callback = [](const clap_host* h) { ++test_host(h).callbacks; };
    params.rescan = [](const clap_host* h, clap_param_rescan_flags) { ++test_host(h).rescans; };
    params.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [](const clap_host* h) { ++test_host(h).flush_requests; };
    gui.resize_hints_changed = [](const clap_host*) {};
    gui.request_resize = [](const clap_host* h, uint32_t width, uint32_t height) {
        // Each request is granted and recorded, but no window changes size; a test that wants the
        // resize to happen has to carry it out itself.
        test_host(h).resize_requests.push_back({width, height});
        return true;
    };
    gui.request_show = [](const clap_host*) { return false; };
    gui.request_hide = [](const clap_host*) { return false; };
    gui.closed = [](const clap_host*, bool) {};
    timer_support.register_timer = [](const clap_host* h, uint32_t period_ms, clap_id* timer_id) {
        TestHost& self = test_host(h);
        // Checked before the counter moves, so a refused registration uses up no id and leaves no
        // entry in timers.
        if (timer_id == nullptr) return false;
        *timer_id = self.next_timer_id++;
        self.timers[*timer_id] = period_ms;
        return true;
    };
    timer_support.unregister_timer = [](const clap_host* h, clap_id timer_id) {
        // erase returns how many entries it removed, so an unknown id, or one unregistered twice,
        // gives false.
        return test_host(h).timers.erase(timer_id) == 1;
    };
    fd_support.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t flags) {
        // emplace does not overwrite: registering a descriptor again returns false and keeps its
        // first flags, which only modify_fd can change.
        return test_host(h).fds.emplace(fd, flags).second;
    };
    fd_support.modify_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t flags) {
        auto& fds = test_host(h).fds;
        const auto found = fds.find(fd);
        if (found == fds.end()) return false;
        found->second = flags;
        return true;
    };
    fd_support.unregister_fd = [](const clap_host* h, int fd) { return test_host(h).fds.erase(fd) == 1; };
    // The test's main thread is whichever thread created the host.
    static thread_local bool creator = false;
    // Sets the flag for the constructing thread alone; other threads see their own copy, still
    // false. The lambdas read the copy of whichever thread calls them, so every thread that has
    // built no TestHost counts as an audio thread. The flag belongs to the thread, not to one
    // host.
    creator = true;
    thread_check.is_main_thread = [](const clap_host*) { return creator; };
    thread_check.is_audio_thread = [](const clap_host*) { return !creator; };
}

// The storage is sized once and not grown by later additions, so pointers handed out by at() stay
// valid. All events of one list must fit in these 4096 slots.
InputEvents::InputEvents() : storage_(4096) {
    list_.ctx = this;
    list_.size = [](const clap_input_events* l) { return static_cast<const InputEvents*>(l->ctx)->size(); };
    list_.get = [](const clap_input_events* l, uint32_t i) { return static_cast<const InputEvents*>(l->ctx)->at(i); };
}

// Copies size bytes starting at the header, so the header must be the first member of a complete
// event of that size. The size is rounded up to whole slots to keep the next event aligned: with
// 16-byte slots, 40 bytes take (40 + 15) / 16 = 3.
void InputEvents::raw(const clap_event_header& header, std::size_t size) {
    const std::size_t slots = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    std::memcpy(&storage_[used_], &header, size);
    offsets_.push_back(used_);
    used_ += slots;
}

const clap_event_header* InputEvents::at(std::uint32_t index) const {
    if (index >= offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header*>(&storage_[offsets_[index]]);
}

void InputEvents::param_value(std::uint32_t time, clap_id id, double value) {
    clap_event_param_value event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.note_id = -1;
    // In CLAP, -1 is the wildcard, so together with the note id above the value applies to the
    // parameter as a whole, not to a single note.
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    raw(event.header, sizeof(event));
}

void InputEvents::param_mod(std::uint32_t time, clap_id id, double amount, std::int32_t note_id) {
    clap_event_param_mod event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    event.param_id = id;
    // Unlike param_value, the caller may name one note here; the default of -1 addresses them all.
    event.note_id = note_id;
    event.port_index = event.channel = event.key = -1;
    event.amount = amount;
    raw(event.header, sizeof(event));
}

void InputEvents::gesture(std::uint32_t time, clap_id id, bool begin) {
    clap_event_param_gesture event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID,
                    begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END, 0};
    event.param_id = id;
    raw(event.header, sizeof(event));
}

OutputEvents::OutputEvents() {
    // Reserved up front so that the first 8192 pushes allocate nothing, even when they come from
    // inside a process call.
    events.reserve(8192);
    list_.ctx = this;
    list_.try_push = [](const clap_output_events* l, const clap_event_header* e) {
        auto& self = *static_cast<OutputEvents*>(l->ctx);
        // Copies out the fields, since the event belongs to the caller and may be gone after the
        // push. Types other than values and gestures keep id 0 and value 0.0.
        CollectedEvent collected{e->type, e->time, e->flags, 0, 0.0};
        if (e->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
            collected.id = v->param_id;
            collected.value = v->value;
        } else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
            collected.id = reinterpret_cast<const clap_event_param_gesture*>(e)->param_id;
        }
        self.events.push_back(collected);
        return true;
    };
}

OutputStream::OutputStream() {
    stream.ctx = this;
    stream.write = [](const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<OutputStream*>(s->ctx);
        // A refused write leaves bytes untouched; otherwise the whole buffer is taken in one call.
        if (self.refuse) return -1;
        self.bytes.append(static_cast<const char*>(buffer), size);
        return static_cast<int64_t>(size);
    };
}

InputStream::InputStream(std::string data, std::uint64_t max_piece) : bytes(std::move(data)), piece(max_piece) {
    stream.ctx = this;
    stream.read = [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
        auto& self = *static_cast<InputStream*>(s->ctx);
        // The smallest of the request, the piece limit and the remainder. Ten bytes with a piece
        // of 4 arrive as 4, 4 and 2, then 0, which signals the end of the stream.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({size, self.piece, self.bytes.size() - self.position}));
        std::memcpy(buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<int64_t>(n);
    };
}

StereoBuffers::StereoBuffers(std::uint32_t frames, float value)
    : in_left(frames, value), in_right(frames, value), out_left(frames), out_right(frames) {
    inputs[0] = in_left.data();
    inputs[1] = in_right.data();
    outputs[0] = out_left.data();
    outputs[1] = out_right.data();
    input.data32 = inputs;
    input.channel_count = 2;
    output.data32 = outputs;
    output.channel_count = 2;
    // Tells the plug-in that no steady sample clock is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
}

void StereoBuffers::fill_sine(float amplitude, float radians_per_frame) {
    for (std::size_t i = 0; i < in_left.size(); ++i) {
        in_left[i] = in_right[i] = amplitude * std::sin(static_cast<float>(i) * radians_per_frame);
    }
}

bool process_on_audio_thread(const clap_plugin* plugin, StereoBuffers& block) {
    bool ok = false;
    // Capturing by reference works because the join below comes before the return; it also makes
    // the write to ok visible here.
    std::thread audio([&] {
        if (!plugin->start_processing(plugin)) return;
        InputEvents none;
        OutputEvents out;
        // Replaces whatever lists the caller had set. Both lists live on this thread's stack, so
        // the pointers are cleared again before they go out of scope.
        block.process.in_events = none.list();
        block.process.out_events = out.list();
        ok = plugin->process(plugin, &block.process) != CLAP_PROCESS_ERROR;
        plugin->stop_processing(plugin);
        block.process.in_events = nullptr;
        block.process.out_events = nullptr;
    });
    audio.join();
    return ok;
}
