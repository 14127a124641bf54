// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// tarnwick-render on a 10-minute stereo 48 kHz 16-bit WAV, with and without
// the loudness measurement, beside a plain libsndfile copy of the same file
// (read as float, written as 16-bit: the floor any renderer pays for file
// I/O) and the plug-in's processing of the same frames in memory through the
// CLAP module. Then a one-minute file at each oversampling factor, and a
// batch of eight one-minute files on one worker and on two. Wall and CPU
// time per file or batch.
#include "cli/batch_runner.h"
#include "engine/clap_module.h"
#include "engine/plugin_instance.h"
#include "engine/render_file.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;
constexpr sf_count_t FRAMES = sf_count_t{RATE} * 600;
constexpr sf_count_t MINUTE = sf_count_t{RATE} * 60;
constexpr std::size_t BATCH = 8;
constexpr std::size_t BLOCK = 512;

void write_input(const fs::path& path, sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> block(BLOCK * 2);
    for (sf_count_t start = 0; start < frames; start += BLOCK) {
        for (std::size_t i = 0; i < BLOCK; ++i) {
            const double t = static_cast<double>(start + static_cast<sf_count_t>(i)) / RATE;
            block[2 * i] = static_cast<float>(0.9 * std::sin(2 * M_PI * 110.0 * t));
            block[2 * i + 1] = static_cast<float>(0.9 * std::sin(2 * M_PI * 165.0 * t));
        }
        sf_writef_float(file, block.data(), BLOCK);
    }
    sf_close(file);
}

// The input files, written once per run, removed at exit.
struct Fixture {
    fs::path dir;
    fs::path input;
    fs::path output;
    std::vector<fs::path> minute_inputs, minute_outputs;
    Fixture() {
        std::string name = (fs::temp_directory_path() / "tarnwick-render-bench-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir = name;
        input = dir / "in.wav";
        output = dir / "out.wav";
        write_input(input, FRAMES);
        for (std::size_t i = 0; i < BATCH; ++i) {
            minute_inputs.push_back(dir / ("minute" + std::to_string(i) + ".wav"));
            minute_outputs.push_back(dir / ("minute" + std::to_string(i) + "-out.wav"));
            write_input(minute_inputs.back(), MINUTE);
        }
    }
    ~Fixture() { fs::remove_all(dir); }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

const ClapModule& module() {
    static const ClapModule m(TARNWICK_MODULE_PATH);
    return m;
}

RenderSettings settings() {
    RenderSettings s;
    PluginInstance probe(module());
    s.values = {{probe.find_param("Gain")->id, *probe.text_to_value(probe.find_param("Gain")->id, "6 dB")},
                {probe.find_param("Clip Amount")->id, *probe.text_to_value(probe.find_param("Clip Amount")->id, "-3")}};
    return s;
}

// Argument: loudness measured (1) or not (0).
void BM_RenderFile(benchmark::State& state) {
    RenderSettings s = settings();
    s.loudness = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(render_file(module(), s, fixture().input, fixture().output));
}

// Argument: the oversampling factor; one minute.
void BM_RenderOversampled(benchmark::State& state) {
    RenderSettings s = settings();
    s.oversample = static_cast<unsigned>(state.range(0));
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(render_file(module(), s, f.minute_inputs[0], f.minute_outputs[0]));
}

// Argument: workers (--jobs). Eight one-minute files as the program renders them.
void BM_RenderBatch(benchmark::State& state) {
    const RenderSettings s = settings();  // no loudness, as by default
    const Fixture& f = fixture();
    for (auto _ : state)
        run_batch(
            BATCH, static_cast<unsigned>(state.range(0)),
            [&](std::size_t i) {
                benchmark::DoNotOptimize(render_file(module(), s, f.minute_inputs[i], f.minute_outputs[i]));
            },
            [](std::size_t) {});
}

void BM_CopyFile(benchmark::State& state) {
    std::vector<float> block(BLOCK * 2);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* in = sf_open(fixture().input.c_str(), SFM_READ, &info);
        SNDFILE* out = sf_open(fixture().output.c_str(), SFM_WRITE, &info);
        for (sf_count_t n; (n = sf_readf_float(in, block.data(), BLOCK)) > 0;) sf_writef_float(out, block.data(), n);
        sf_close(out);
        sf_close(in);
    }
}

// One second of the file's signal, cycled, so the clipper sees the same samples.
void BM_ProcessInMemory(benchmark::State& state) {
    std::vector<float> source_left(RATE), source_right(RATE);
    for (int i = 0; i < RATE; ++i) {
        source_left[static_cast<std::size_t>(i)] = static_cast<float>(0.9 * std::sin(2 * M_PI * 110.0 * i / RATE));
        source_right[static_cast<std::size_t>(i)] = static_cast<float>(0.9 * std::sin(2 * M_PI * 165.0 * i / RATE));
    }
    std::vector<float> left(BLOCK), right(BLOCK);
    for (auto _ : state) {
        PluginInstance plugin(module());
        plugin.set_values(settings().values);
        plugin.start(RATE, BLOCK);
        std::size_t offset = 0;
        for (sf_count_t start = 0; start < FRAMES; start += BLOCK) {
            if (offset + BLOCK > source_left.size()) offset = 0;
            std::copy_n(source_left.begin() + static_cast<std::ptrdiff_t>(offset), BLOCK, left.begin());
            std::copy_n(source_right.begin() + static_cast<std::ptrdiff_t>(offset), BLOCK, right.begin());
            offset += BLOCK;
            plugin.process(left.data(), right.data(), BLOCK, {});
        }
        benchmark::DoNotOptimize(left.data());
    }
}

}  // namespace

BENCHMARK(BM_RenderFile)->ArgName("loudness")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderOversampled)
    ->ArgName("oversample")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// Wall time for the speed-up; CPU time of the whole process, all workers' work.
BENCHMARK(BM_RenderBatch)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_MAIN();
