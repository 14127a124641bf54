// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Cost of one editor frame with a full scope history, in ms per frame. Each
// benchmark runs twice: with the scope drawn per pixel column (every_sample:0,
// the editor as it ships) and with every sample drawn (every_sample:1, the
// picture the column drawing stands in for), so one run shows both.
//
// EditorFrameHeadless: a Dear ImGui context with no window and no renderer;
// before each frame the plug-in processes 32768 samples (a full scope ring,
// untimed), then the frame drains and trims the history, lays out the window
// (two 8192-point traces, the scope mesh, the knobs, the transfer curve) and
// runs ImGui::Render() to produce the draw data. Counter: vertices per frame.
//
// EditorPaintMesa: a real editor window in a private Xvfb with Mesa's software
// OpenGL. Before each tick (untimed) the ring is filled again and an Expose
// reaches the editor's connection, so every timed tick runs the same frame
// and also paints and presents it. CPU is the whole process's, llvmpipe's
// threads included (the X server's share is not). Skipped when Xvfb cannot start.
//
// EditorFrameCost: the editor as a host runs it, each frame after a frame's
// worth of audio (painted:1) or with nothing new to draw (painted:0), beside a
// fixed OpenGL workload in the same run: a textured quad of the editor's size
// in a window of its own (gl_quad_reference.h). Counters per frame: the CPU
// of each and their ratio cpu_ratio (the figure to compare across machines),
// the X server's replies to the editor's connection (round_trips, recorded by
// the server's RECORD extension) and the process's minor page faults.
//
// EditorWhileHidden: a frame's worth of audio (720 samples at 48 kHz) through
// the plug-in, then one editor tick, as a host plays with the editor open:
// with no editor (editor:0, the floor), with the editor seen (editor:1, every
// tick paints the new scope) and with its parent unmapped (editor:2). The
// editor's own cost is each figure minus the floor; hidden must stay under a
// tenth of seen. Process CPU time as above.
#include "editor/clipper_editor.h"
#include "editor/editor_frame.h"
#include "editor/editor_style.h"
#include "editor/scope_view.h"
#include "lib/clipper_plugin.h"
#include "lib/editor_state.h"
#include "xvfb_display.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

#include "gl_quad_reference.h"
#include "x_reply_counter.h"

namespace {

constexpr std::uint32_t RING_SAMPLES = 32768;
const ImVec2 EDITOR_POINTS(DEFAULT_EDITOR_SIZE.width, DEFAULT_EDITOR_SIZE.height);

class NullSink final : public GestureSink {
public:
    void begin_gesture(const FloatParameter&) override {}
    void set_normalized(const FloatParameter&, float) override {}
    void end_gesture(const FloatParameter&) override {}
};

// Fills the plug-in's scope ring: one block of a sine loud enough to clip.
class ScopeFeeder {
public:
    explicit ScopeFeeder(ClipperPlugin& plugin) : plugin_(plugin) { plugin_.params()->activate(48000.0f); }

    void fill() {
        for (std::uint32_t i = 0; i < RING_SAMPLES; ++i) {
            const float phase = static_cast<float>(i) * 0.013f;
            left_[i] = std::sin(phase) * 1.5f;
            right_[i] = std::cos(phase) * 1.5f;
        }
        plugin_.process(channels_, 2, RING_SAMPLES);
    }

private:
    ClipperPlugin& plugin_;
    std::vector<float> left_ = std::vector<float>(RING_SAMPLES);
    std::vector<float> right_ = std::vector<float>(RING_SAMPLES);
    float* channels_[2] = {left_.data(), right_.data()};
};

// A context with the editor's style and fonts, at the default editor size,
// the pointer outside.
class HeadlessContext {
public:
    HeadlessContext() : context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        apply_editor_style(1.0f);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = EDITOR_POINTS;
        io.DeltaTime = std::chrono::duration<float>(FRAME_INTERVAL).count();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() { ImGui::DestroyContext(context_); }
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // One frame as the editor's frame runs it: a root window over the whole
    // display with the editor's update inside, up to the draw data.
    void frame(ClipperEditor& editor, GestureSink& sink) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(EDITOR_POINTS);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::Begin("##tarnwick-root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::PopStyleVar(3);
        {
            const auto lock = editor.lock_history();
            editor.editor_update(RootArea{ImVec2(0.0f, 0.0f), EDITOR_POINTS}, sink, editor.history_locked());
        }
        ImGui::End();
        ImGui::Render();
    }

private:
    ImGuiContext* context_;
};

// Sets the scope's drawing for one benchmark from its argument.
class ScopeDrawing {
public:
    explicit ScopeDrawing(const benchmark::State& state) { draw_every_scope_sample_for_test(state.range(0) != 0); }
    ~ScopeDrawing() { draw_every_scope_sample_for_test(false); }
    ScopeDrawing(const ScopeDrawing&) = delete;
    ScopeDrawing& operator=(const ScopeDrawing&) = delete;
};

void BM_EditorFrameHeadless(benchmark::State& state) {
    const ScopeDrawing drawing(state);
    ClipperPlugin plugin;
    ScopeFeeder feeder(plugin);
    const std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(plugin);
    NullSink sink;
    HeadlessContext ui;
    // A first frame, so the benchmark times a settled window.
    feeder.fill();
    ui.frame(*editor, sink);

    int vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        feeder.fill();
        state.ResumeTiming();
        ui.frame(*editor, sink);
        vertices = ImGui::GetDrawData()->TotalVtxCount;
        benchmark::DoNotOptimize(vertices);
    }
    if (editor->copy_history().size() != SCOPE_HISTORY_LENGTH) state.SkipWithError("the history is not full");
    state.counters["vertices"] = static_cast<double>(vertices);
}

// The editor's own window among the parent's children.
Window editor_child(Display* display, Window parent) {
    Window root = 0;
    Window parent_of = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    Window child = 0;
    if (XQueryTree(display, parent, &root, &parent_of, &list, &count) != 0) {
        if (count > 0) child = list[0];
        XFree(list);
    }
    return child;
}

// Asks the editor's window for a new picture and waits until its connection
// has the request to read, as a host's fd callback would.
bool send_expose(Display* display, Window child, EditorWindowHandle& handle) {
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.display = display;
    event.xexpose.window = child;
    event.xexpose.count = 0;
    XSendEvent(display, child, False, ExposureMask, &event);
    XSync(display, False);
    pollfd fd{handle.event_fd(), POLLIN, 0};
    if (poll(&fd, 1, 5000) != 1) return false;
    handle.on_fd_ready();
    return true;
}

// A mapped parent window on the benchmarks' private Xvfb, with the
// benchmark's own connection to it.
class XvfbParent {
public:
    explicit XvfbParent(benchmark::State& state) {
        static XvfbDisplay xvfb;
        std::string error;
        if (!xvfb.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            state.SkipWithError("cannot connect to the Xvfb display");
            return;
        }
        window_ = XCreateSimpleWindow(display_, XDefaultRootWindow(display_), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~XvfbParent() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    XvfbParent(const XvfbParent&) = delete;
    XvfbParent& operator=(const XvfbParent&) = delete;

    [[nodiscard]] explicit operator bool() const noexcept { return display_ != nullptr; }
    [[nodiscard]] Display* display() const noexcept { return display_; }
    [[nodiscard]] Window window() const noexcept { return window_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

void BM_EditorPaintMesa(benchmark::State& state) {
    const ScopeDrawing drawing(state);
    const XvfbParent x(state);
    if (!x) return;
    Display* display = x.display();
    const Window parent = x.window();
    {
        ClipperPlugin plugin;
        ScopeFeeder feeder(plugin);
        const std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(plugin);
        NullSink sink;
        EditorWindowHandle handle = editor->open_editor(ParentWindow{parent}, sink);
        const Window child = handle ? editor_child(display, parent) : 0;
        if (!handle || child == 0) {
            state.SkipWithError("the editor window did not open");
        } else {
            EditorClock::time_point now = EditorClock::now();
            for (int i = 0; i < 4; ++i) {  // the first frames paint while the window settles
                feeder.fill();
                now += FRAME_INTERVAL;
                handle.tick(now);
            }
            const std::uint64_t paints_before = handle.paint_count();
            bool delivered = true;
            for (auto _ : state) {
                state.PauseTiming();
                feeder.fill();
                delivered = send_expose(display, child, handle) && delivered;
                now += FRAME_INTERVAL;
                state.ResumeTiming();
                handle.tick(now);
            }
            const auto paints = static_cast<double>(handle.paint_count() - paints_before);
            state.counters["paints_per_tick"] =
                state.iterations() > 0 ? paints / static_cast<double>(state.iterations()) : 0.0;
            if (!delivered)
                state.SkipWithError("an Expose did not reach the editor's connection");
            else if (paints < static_cast<double>(state.iterations()))
                state.SkipWithError("a tick did not paint");
        }
    }
}

enum class EditorShown : std::int64_t { Absent = 0, Seen = 1, Hidden = 2 };

// A frame's worth of a continuing sine loud enough to clip, so the scope has
// something new for every frame.
class FrameAudio {
public:
    static constexpr std::uint32_t FRAME_SAMPLES = 720;  // 15 ms at 48 kHz

    explicit FrameAudio(ClipperPlugin& plugin) : plugin_(plugin) { plugin_.params()->activate(48000.0f); }

    void process() {
        for (std::uint32_t i = 0; i < FRAME_SAMPLES; ++i, ++sample_) {
            const float phase = static_cast<float>(sample_ % 100000) * 0.0123f;
            left_[i] = std::sin(phase) * 1.5f;
            right_[i] = std::cos(phase) * 1.5f;
        }
        plugin_.process(channels_, 2, FRAME_SAMPLES);
    }

private:
    ClipperPlugin& plugin_;
    std::uint32_t sample_ = 0;
    std::vector<float> left_ = std::vector<float>(FRAME_SAMPLES);
    std::vector<float> right_ = std::vector<float>(FRAME_SAMPLES);
    float* channels_[2] = {left_.data(), right_.data()};
};

void BM_EditorWhileHidden(benchmark::State& state) {
    const auto shown = static_cast<EditorShown>(state.range(0));
    const XvfbParent x(state);
    if (!x) return;
    ClipperPlugin plugin;
    FrameAudio audio(plugin);
    const std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(plugin);
    NullSink sink;
    EditorWindowHandle handle;
    if (shown != EditorShown::Absent) {
        handle = editor->open_editor(ParentWindow{x.window()}, sink);
        if (!handle) {
            state.SkipWithError("the editor window did not open");
            return;
        }
    }
    EditorClock::time_point now = EditorClock::now();
    const auto frame = [&] {
        audio.process();
        now += FRAME_INTERVAL;
        handle.tick(now);
    };
    for (int i = 0; i < 4; ++i) frame();  // settled
    if (shown == EditorShown::Hidden) {
        XUnmapWindow(x.display(), x.window());
        XSync(x.display(), False);
        frame();  // reads the unmap
    }
    const std::uint64_t paints_before = handle.paint_count();
    for (auto _ : state) frame();
    const auto paints = static_cast<double>(handle.paint_count() - paints_before);
    state.counters["paints_per_tick"] = state.iterations() > 0 ? paints / static_cast<double>(state.iterations()) : 0.0;
    if (shown == EditorShown::Seen && paints < static_cast<double>(state.iterations()))
        state.SkipWithError("a tick did not paint");
    if (shown == EditorShown::Hidden && paints > 0) state.SkipWithError("the hidden editor painted");
}

// The process's CPU time so far (all threads: llvmpipe rasterises on its
// own) and its minor page faults.
struct ProcessUsage {
    double cpu_us = 0.0;
    double faults = 0.0;

    static ProcessUsage now() {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {static_cast<double>(cpu.tv_sec) * 1e6 + static_cast<double>(cpu.tv_nsec) * 1e-3,
                static_cast<double>(usage.ru_minflt)};
    }
    ProcessUsage operator-(const ProcessUsage& earlier) const {
        return {cpu_us - earlier.cpu_us, faults - earlier.faults};
    }
    ProcessUsage& operator+=(const ProcessUsage& more) {
        cpu_us += more.cpu_us;
        faults += more.faults;
        return *this;
    }
};

enum class EditorFrames : std::int64_t { Idle = 0, Painted = 1 };

// The editor's frame as a host runs it, beside the fixed workload of
// gl_quad_reference.h in the same run. Each iteration runs 20 editor frames,
// then 20 frames of the quad (each phase after one untimed frame that takes
// the context over from the other). painted:1 plays a frame's worth of audio
// (720 samples) before each editor frame, so each paints the new scope;
// painted:0 plays none and the editor has nothing to paint.
// Counters: CPU per frame of each, their ratio (cpu_ratio, the figure that
// holds on any machine), the editor's X round trips (the server's replies to
// its connection, counted by RECORD) and minor page faults per frame.
void BM_EditorFrameCost(benchmark::State& state) {
    constexpr int PHASE_FRAMES = 20;
    const bool painted = static_cast<EditorFrames>(state.range(0)) == EditorFrames::Painted;
    const XvfbParent x(state);
    if (!x) return;
    ClipperPlugin plugin;
    FrameAudio audio(plugin);
    const std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(plugin);
    NullSink sink;
    EditorWindowHandle handle = editor->open_editor(ParentWindow{x.window()}, sink);
    const Window child = handle ? editor_child(x.display(), x.window()) : 0;
    if (child == 0) {
        state.SkipWithError("the editor window did not open");
        return;
    }
    GlQuadReference quad(x.display(), x.window(), 400, handle.window_size());
    XReplyCounter counter;
    std::string error;
    if (!quad.ok()) {
        state.SkipWithError("the reference quad cannot draw");
        return;
    }
    if (!counter.start(child, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    EditorClock::time_point now = EditorClock::now();
    const auto editor_frame = [&](bool with_audio) {
        if (with_audio) audio.process();
        now += FRAME_INTERVAL;
        handle.tick(now);
    };
    for (int i = 0; i < 8; ++i) editor_frame(true);  // settled, every buffer at its size

    ProcessUsage editor_usage;
    ProcessUsage quad_usage;
    double replies = 0.0;
    std::uint64_t paints = 0;
    for (auto _ : state) {
        editor_frame(painted);
        const std::uint64_t replies_before = counter.replies();
        const std::uint64_t paints_before = handle.paint_count();
        const ProcessUsage editor_start = ProcessUsage::now();
        for (int i = 0; i < PHASE_FRAMES; ++i) editor_frame(painted);
        editor_usage += ProcessUsage::now() - editor_start;
        paints += handle.paint_count() - paints_before;
        replies += static_cast<double>(counter.replies() - replies_before);

        quad.frame();
        const ProcessUsage quad_start = ProcessUsage::now();
        for (int i = 0; i < PHASE_FRAMES; ++i) quad.frame();
        quad_usage += ProcessUsage::now() - quad_start;
        quad.release();
    }
    const double frames = static_cast<double>(state.iterations()) * PHASE_FRAMES;
    if (frames == 0.0) return;
    state.counters["editor_us"] = editor_usage.cpu_us / frames;
    state.counters["quad_us"] = quad_usage.cpu_us / frames;
    state.counters["cpu_ratio"] = quad_usage.cpu_us > 0.0 ? editor_usage.cpu_us / quad_usage.cpu_us : 0.0;
    state.counters["round_trips"] = replies / frames;
    state.counters["faults"] = editor_usage.faults / frames;
    state.counters["quad_faults"] = quad_usage.faults / frames;
    state.counters["paints"] = static_cast<double>(paints) / frames;
    if (painted && static_cast<double>(paints) < frames) state.SkipWithError("a frame did not paint");
    if (!painted && paints > 0) state.SkipWithError("a frame with nothing new painted");
}

}  // namespace

BENCHMARK(BM_EditorFrameCost)
    ->ArgName("painted")
    ->Arg(static_cast<std::int64_t>(EditorFrames::Painted))
    ->Arg(static_cast<std::int64_t>(EditorFrames::Idle))
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameHeadless)->ArgName("every_sample")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Process CPU time: Mesa's llvmpipe rasterises on threads of its own.
BENCHMARK(BM_EditorPaintMesa)
    ->ArgName("every_sample")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorWhileHidden)
    ->ArgName("editor")
    ->Arg(static_cast<std::int64_t>(EditorShown::Absent))
    ->Arg(static_cast<std::int64_t>(EditorShown::Seen))
    ->Arg(static_cast<std::int64_t>(EditorShown::Hidden))
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
