// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Cost of one 512-frame stereo block, at steady parameters and while all three
// ramp, beside a literal loop (two powf and one tanhf per channel and sample)
// so the ratio can be read from a single run. Reported in ns per frame.
#include "lib/clipper_plugin.h"
#include "literal_clipper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t FRAMES = 512;

// A fresh copy of the same signal before every call, so repeated clipping
// does not drift the input towards the threshold.
struct StereoBlock {
    std::vector<float> source_left = std::vector<float>(FRAMES);
    std::vector<float> source_right = std::vector<float>(FRAMES);
    std::vector<float> left = std::vector<float>(FRAMES);
    std::vector<float> right = std::vector<float>(FRAMES);
    float* channels[2] = {left.data(), right.data()};

    StereoBlock() {
        for (std::uint32_t i = 0; i < FRAMES; ++i) {
            source_left[i] = std::sin(static_cast<float>(i) * 0.05f) * 1.5f;
            source_right[i] = std::cos(static_cast<float>(i) * 0.07f) * 1.5f;
        }
    }
    void refill() {
        std::copy(source_left.begin(), source_left.end(), left.begin());
        std::copy(source_right.begin(), source_right.end(), right.begin());
    }
};

void report(benchmark::State& state) {
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * FRAMES), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessSteady(benchmark::State& state) {
    ClipperPlugin plugin;
    plugin.params()->activate(48000.0f);
    StereoBlock block;
    for (auto _ : state) {
        block.refill();
        plugin.process(block.channels, 2, FRAMES);
        benchmark::DoNotOptimize(block.left.data());
    }
    report(state);
}

void BM_ProcessRamping(benchmark::State& state) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    params.activate(48000.0f);
    StereoBlock block;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        params.gain.set_plain(up ? 6.0f : -6.0f);
        params.clip_amount.set_plain(up ? -3.0f : -9.0f);
        params.softness.set_plain(up ? 0.8f : 0.2f);
        block.refill();
        plugin.process(block.channels, 2, FRAMES);
        benchmark::DoNotOptimize(block.left.data());
    }
    report(state);
}

// The algorithm written out as plainly as it can be, with no caching.
void BM_ReferenceLoop(benchmark::State& state) {
    StereoBlock block;
    float gain_db = 0.0f;
    float clip_db = 0.0f;
    float softness = 0.5f;
    for (auto _ : state) {
        block.refill();
        for (std::uint32_t i = 0; i < FRAMES; ++i) {
            const float gain = literal_db_to_gain(gain_db);
            const float threshold = literal_db_to_gain(clip_db);
            for (float* channel : block.channels) channel[i] = literal_clip(channel[i] * gain, threshold, softness);
        }
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(gain_db);
        benchmark::DoNotOptimize(clip_db);
        benchmark::DoNotOptimize(softness);
    }
    report(state);
}

}  // namespace

BENCHMARK(BM_ProcessSteady);
BENCHMARK(BM_ProcessRamping);
BENCHMARK(BM_ReferenceLoop);
BENCHMARK_MAIN();
