// Cross-thread behaviour, run under ThreadSanitizer too: the scope ring with a
// real producer and consumer, the editor size cell, parameter changes
// retargeting a smoother while the audio thread steps it, and a CLAP instance
// used from the audio, main and editor threads at once.
#include "clap_test_host.h"
#include "host/clap/clap_plugin.h"
#include "lib/clipper_params.h"
#include "scope/scope_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

TEST(Concurrency, ScopeRingDeliversEverySampleInOrderAcrossThreads) {
    constexpr std::size_t COUNT = 400000;
    auto [producer, reader] = create_scope(SCOPE_RING_CAPACITY);
    std::thread audio([&producer = producer] {
        for (std::size_t i = 0; i < COUNT;) {
            if (producer.push({static_cast<float>(i), static_cast<float>(i % 7)})) ++i;
            else std::this_thread::yield();
        }
    });
    ScopeHistory history;
    std::size_t expected = 0;
    while (expected < COUNT) {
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
    std::thread setter([&] {
        for (int i = 0; i < 20000; ++i) params.gain.set_normalized(static_cast<float>(i % 11) / 10.0f);
        params.gain.set_plain(6.0f);
        done = true;
    });
    while (!done) {
        const float value = params.gain.smoother().next();
        ASSERT_TRUE(std::isfinite(value));
        ASSERT_GE(value, -24.0f - 1e-3f);
        ASSERT_LE(value, 24.0f + 1e-3f);
    }
    setter.join();
    for (int i = 0; i < 480; ++i) params.gain.smoother().next();
    EXPECT_EQ(params.gain.smoother().next(), 6.0f);
}

TEST(Concurrency, ClapInstanceUnderAudioMainAndEditorThreads) {
    TestHost host;  // this thread is the host's main thread
    const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "com.vontair.tarnwick");
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    ClapPlugin& self = *ClapPlugin::from(plugin);
    const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));

    std::atomic<bool> stop{false};
    std::atomic<int> reported{0};
    std::thread audio([&] {
        ASSERT_TRUE(plugin->start_processing(plugin));
        StereoBuffers buffers(256, 0.8f);
        InputEvents events;
        events.param_value(17, 858542119, 0.3);
        events.param_value(100, 1319065985, 0.9);
        events.param_mod(200, 1319065985, -0.2);
        OutputEvents out;
        buffers.process.in_events = events.list();
        buffers.process.out_events = out.list();
        while (!stop) {
            out.events.clear();
            ASSERT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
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
    editor.join();
    stop = true;
    audio.join();
    EXPECT_GT(reported.load(), 0);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

}  // namespace
