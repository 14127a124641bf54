// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Cross-thread behaviour, run under ThreadSanitizer too: the scope ring with a
// real producer and consumer, the editor size cell, parameter changes
// retargeting a smoother while the audio thread steps it, and a CLAP instance
// used from the audio, main and editor threads at once, and the editor's
// frames (headless) beside a plug-in processing audio with parameter changes.
#include "clap_test_host.h"
#include "editor/clipper_editor.h"
#include "editor/editor_frame.h"
#include "editor/editor_style.h"
#include "editor/param_knob.h"
#include "host/clap/clap_plugin.h"
#include "lib/clipper_params.h"
#include "lib/clipper_plugin.h"
#include "scope/scope_reader.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the shared objects from the threads that use them in a host and checks what must hold under
// any interleaving: order, ranges, untorn values and a settled end state. The first three tests
// take one shared piece each, namely the scope ring, the editor size and a smoother; the last two
// run a whole CLAP instance and a headless editor beside an audio thread. Atomic flags end the
// loops, and results that depend on a thread's last work are read after its join.
TEST(Concurrency, ScopeRingDeliversEverySampleInOrderAcrossThreads) {
    // Sample numbers up to 400000 are below 2^24, so each converts to float exactly and can be
    // compared with ==.
    constexpr std::size_t COUNT = 400000;
    auto [producer, reader] = create_scope(SCOPE_RING_CAPACITY);
    std::thread audio([&producer = producer] {
        for (std::size_t i = 0; i < COUNT;) {
            // The index moves on only when the push succeeds. A full ring makes the producer retry
            // the same sample, so the consumer may expect an unbroken sequence.
            if (producer.push({static_cast<float>(i), static_cast<float>(i % 7)})) ++i;
            else std::this_thread::yield();
        }
    });
    ScopeHistory history;
    std::size_t expected = 0;
    while (expected < COUNT) {
        // Emptied before each drain so that the loop sees just the new samples; `expected` carries
        // the position over from one drain to the next.
        history.clear();
        reader->drain_into(history);
        for (const auto& s : history) {
            ASSERT_EQ(s.input, static_cast<float>(expected));
            ASSERT_EQ(s.output, static_cast<float>(expected % 7));
            ++expected;
        }
        if (history.empty()) std::this_thread::yield();
    }
    audio.join();
}

TEST(Concurrency, EditorSizeIsNeverTorn) {
    EditorState state;
    state.set_size({2.0f, 2.0f});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Both sizes written are square, so a reader that caught the width of one and the height
        // of the other, such as 1 × 2, would see unequal sides.
        for (int i = 0; i < 200000; ++i) state.set_size(i % 2 ? EditorSize{1.0f, 1.0f} : EditorSize{2.0f, 2.0f});
        done = true;
    });
    while (!done) {
        const auto size = state.size();
        ASSERT_EQ(size.width, size.height);
    }
    writer.join();
}

TEST(Concurrency, RetargetWhileAudioStepsStaysInRangeAndSettles) {
    ClipperParams params;
    params.activate(48000.0f);
    std::atomic<bool> done{false};
    // jthread: a failed ASSERT below returns with the setter still running.
    std::jthread setter([&] {
        // Cycles through 0, 0.1 and so on to 1.0, so targets keep jumping across the whole gain
        // range while the other thread is in the middle of a ramp.
        for (int i = 0; i < 20000; ++i) params.gain.set_normalized(static_cast<float>(i % 11) / 10.0f);
        // Stored before `done`, so the loop below cannot end until the final target is in place.
        params.gain.set_plain(6.0f);
        done = true;
    });
    while (!done) {
        const float value = params.gain.smoother().next();
        ASSERT_TRUE(std::isfinite(value));
        // The small margin allows for rounding in the ramp's steps near either end of the range.
        ASSERT_GE(value, -24.0f - 1e-3f);
        ASSERT_LE(value, 24.0f + 1e-3f);
    }
    setter.join();
    // 480 steps are a full 10 ms ramp at 48 kHz, enough to finish wherever the last retarget found
    // the smoother. With the setter joined, nothing can start another ramp.
    for (int i = 0; i < 480; ++i) params.gain.smoother().next();
    EXPECT_EQ(params.gain.smoother().next(), 6.0f);
}

TEST(Concurrency, ClapInstanceUnderAudioMainAndEditorThreads) {
    TestHost host;  // this thread is the host's main thread
    const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "com.tarnwick.tarnwick");
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    // Reaches the C++ object behind the C struct, so the editor thread can make gesture calls on
    // it directly instead of going through the CLAP interface.
    ClapPlugin& self = *ClapPlugin::from(plugin);
    const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));

    std::atomic<bool> stop{false};
    std::atomic<int> reported{0};
    std::thread audio([&] {
        // CLAP wants start_processing() and stop_processing() called on the audio thread, so both
        // are inside this lambda, while activate() and deactivate() stay on the main thread.
        ASSERT_TRUE(plugin->start_processing(plugin));
        StereoBuffers buffers(256, 0.8f);
        InputEvents events;
        // The event times 17, 100 and 200 rise and lie within the 256-frame block, as CLAP
        // requires of an input event list.
        events.param_value(17, 858542119, 0.3);
        events.param_value(100, 1319065985, 0.9);
        events.param_mod(200, 1319065985, -0.2);
        OutputEvents out;
        buffers.process.in_events = events.list();
        buffers.process.out_events = out.list();
        while (!stop) {
            // Cleared for each block, so that `reported` counts an event once and the list does
            // not grow with the run.
            out.events.clear();
            ASSERT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            // The clip threshold is at most 0 dB, a gain of 1, so this bound holds whatever the
            // other threads do to the parameters.
            for (const float sample : buffers.out_left) ASSERT_LE(std::fabs(sample), 1.0f);
            reported += static_cast<int>(out.events.size());
        }
        plugin->stop_processing(plugin);
    });
    std::thread editor([&] {
        FloatParameter& gain = self.core().params()->gain;
        for (int i = 0; i < 2000 && !stop; ++i) {
            self.begin_gesture(gain);
            self.set_normalized(gain, static_cast<float>(i % 20) / 20.0f);
            self.end_gesture(gain);
        }
    });

    // Saving and loading a state rewrites the parameters while the editor thread edits gain and
    // the audio thread reads them. A load can put back a value older than the latest edit, so the
    // checks below ask for a valid range and not for a certain value.
    for (int i = 0; i < 200; ++i) {
        OutputStream out;
        ASSERT_TRUE(state->save(plugin, &out.stream));
        InputStream in(out.bytes, 7);
        ASSERT_TRUE(state->load(plugin, &in.stream));
        double value = 0.0;
        ASSERT_TRUE(params->get_value(plugin, 3165055, &value));
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
        char text[32];
        ASSERT_TRUE(params->value_to_text(plugin, 3165055, value, text, sizeof(text)));
    }
    // Joined before the wait below, so every gesture has been made by the time the audio thread is
    // given its extra block.
    editor.join();
    // The edits are reported by the audio thread's next block; give it one.
    for (int i = 0; i < 2000 && reported.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    EXPECT_GT(reported.load(), 0);
    // Only after the join: by then the audio thread has called stop_processing(), which must come
    // before deactivate() and destroy().
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

// A host layer's sink on the GUI thread: applies the values for one parameter
// at once, as the host layer does, and records the calls.
class ApplyingSink final : public GestureSink {
public:
    explicit ApplyingSink(FloatParameter& applied) : applied_(applied) {}
    void begin_gesture(const FloatParameter&) override { kinds.push_back('b'); }
    void set_normalized(const FloatParameter& param, float value) override {
        kinds.push_back('s');
        // Matched by address. Calls for other parameters are recorded but not applied; in the test
        // below the audio thread sets gain and clip amount itself.
        if (&param == &applied_) applied_.set_normalized(value);
    }
    void end_gesture(const FloatParameter&) override { kinds.push_back('e'); }
    // One letter per call in order of arrival, so a complete drag reads b, a run of s, then e.
    std::string kinds;

private:
    // Not owned: the parameter must outlive the sink.
    FloatParameter& applied_;
};

// The host's GUI thread's side: an ImGui context with no window or renderer,
// each frame a root window over the editor's area with the editor's update in it.
class HeadlessEditorFrames {
public:
    explicit HeadlessEditorFrames(std::shared_ptr<ClipperEditor> editor)
        : editor_(std::move(editor)), context_(ImGui::CreateContext()) {
        // CreateContext() leaves an already current context in place, so the new one is selected
        // explicitly before the style and IO calls, which act on the current context.
        ImGui::SetCurrentContext(context_);
        apply_editor_style(1.0f);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(DEFAULT_EDITOR_SIZE.width, DEFAULT_EDITOR_SIZE.height);
        // ImGui needs a positive time step; a fixed one keeps the frames independent of how fast
        // the test runs.
        io.DeltaTime = 0.015f;
        // ImGui's way of saying that there is no mouse position, so nothing is hovered at first.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect of building the font atlas, which NewFrame() expects to be
        // ready. With no renderer the pixels themselves go unused.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessEditorFrames() { ImGui::DestroyContext(context_); }
    // A copy would destroy the same context a second time.
    HeadlessEditorFrames(const HeadlessEditorFrames&) = delete;
    HeadlessEditorFrames& operator=(const HeadlessEditorFrames&) = delete;

    void frame(GestureSink& sink) {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Begin() has taken the two values for the root window by now; popping them here gives
        // windows opened by the editor the normal style again.
        ImGui::PopStyleVar(2);
        {
            // Held for the whole update because history_locked() hands over the history that this
            // lock guards; the block releases it before the frame is finished.
            const auto lock = editor_->lock_history();
            editor_->editor_update(RootArea{ImVec2(0.0f, 0.0f), io.DisplaySize}, sink, editor_->history_locked());
        }
        ImGui::End();
        ImGui::Render();
    }
    // Reads ImGui's internal state, which NewFrame() resets, so the answer describes the frame
    // just drawn.
    [[nodiscard]] static bool item_hovered() { return ImGui::GetCurrentContext()->HoveredId != 0; }

private:
    std::shared_ptr<ClipperEditor> editor_;
    ImGuiContext* context_;
};

TEST(Concurrency, EditorFramesBesideTheAudioThread) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    params.activate(48000.0f);

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<bool> out_of_range{false};
    std::thread audio([&] {
        constexpr std::uint32_t FRAMES = 256;
        std::vector<float> left(FRAMES);
        std::vector<float> right(FRAMES);
        float* channels[2] = {left.data(), right.data()};
        for (std::uint64_t block = 0; !stop.load(); ++block) {
            // The host's parameter changes arrive with the audio.
            const bool up = block % 2 == 0;
            // A block is 256 samples but a ramp takes 480 steps, so each new target arrives before
            // the last one is reached and the gain keeps moving.
            params.gain.set_plain(up ? 6.0f : -6.0f);
            params.clip_amount.set_normalized(static_cast<float>(block % 13) / 12.0f);
            for (std::uint32_t i = 0; i < FRAMES; ++i) {
                // Numbering samples across blocks keeps the sine's phase running on, and a peak of
                // 1.5 drives it into the clipper.
                left[i] = std::sin(static_cast<float>(block * FRAMES + i) * 0.05f) * 1.5f;
                right[i] = -left[i];
            }
            plugin.process(channels, 2, FRAMES);
            for (const float sample : left) {
                // Written as a negated <= so that NaN, which fails every comparison, counts as out
                // of range too. The atomic flag takes the result to the main thread.
                if (!(std::fabs(sample) <= 1.0f)) out_of_range = true;
            }
            ++blocks;
        }
    });

    // This thread is the host's GUI thread.
    const std::shared_ptr<ClipperEditor> editor = ClipperEditor::create(plugin);
    ApplyingSink sink(params.softness);
    int frames = 0;
    {
        HeadlessEditorFrames ui(editor);
        ImGuiIO& io = ImGui::GetIO();
        // One frame before the search, since ImGui finds the window under the pointer among those
        // that earlier frames created.
        ui.frame(sink);
        ++frames;
        // The Softness knob: the lowest item in the left column.
        const float x = KNOB_CELL_WIDTH * 0.5f;
        float knob_y = -1.0f;
        // Probes upwards from y = 358 in steps of 4 and stops at the first hovered item, which is
        // the lowest one. A knob_y still at -1 afterwards means none was found.
        for (float y = io.DisplaySize.y - 2.0f; y > 0.0f && knob_y < 0.0f; y -= 4.0f) {
            io.MousePos = ImVec2(x, y);
            ui.frame(sink);
            ++frames;
            if (HeadlessEditorFrames::item_hovered()) knob_y = y;
        }
        // A drag up the knob, a frame per step, then the release.
        if (knob_y >= 0.0f) {
            io.MouseDown[0] = true;
            for (int step = 0; step < 80; ++step) {
                // Step 0 keeps the pointer where the knob was found, so the press lands on it; the
                // steps after that move one pixel up each, 79 in all.
                io.MousePos = ImVec2(x, knob_y - static_cast<float>(step));
                ui.frame(sink);
                ++frames;
            }
            io.MouseDown[0] = false;
        }
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        // Search and drag use at most 1 + 90 + 80 = 171 frames, so at least one more always
        // follows, and ImGui needs it to see the release and end the gesture. The second condition
        // waits for a slow audio thread to finish a block.
        while (frames < 300 || blocks.load() == 0) {
            ui.frame(sink);
            ++frames;
        }
        ASSERT_GE(knob_y, 0.0f) << "no knob found under the pointer";
    }
    stop = true;
    audio.join();

    EXPECT_FALSE(out_of_range.load());
    EXPECT_GT(blocks.load(), 0u);
    ASSERT_FALSE(sink.kinds.empty());
    EXPECT_EQ(sink.kinds.front(), 'b');
    EXPECT_EQ(sink.kinds.back(), 'e');
    // Softness is written only through the sink here, so a changed value shows that the drag went
    // from the knob through the gesture calls to the parameter.
    EXPECT_NE(params.softness.normalized(), params.softness.default_normalized());
    const ScopeHistory history = editor->copy_history();
    EXPECT_FALSE(history.empty());
    EXPECT_LE(history.size(), SCOPE_HISTORY_LENGTH);
}

}  // namespace
