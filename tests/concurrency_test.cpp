// Cross-thread behaviour, run under ThreadSanitizer too: the scope ring with a
// real producer and consumer, the editor size cell, and parameter changes
// retargeting a smoother while the audio thread steps it.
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

}  // namespace
