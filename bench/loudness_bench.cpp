// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Measuring a 10-minute stereo 48 kHz 16-bit WAV, per measured file, each
// reading the file through libsndfile in 512-frame blocks as a render does:
//   ours:        LoudnessMeter (libebur128's loudness and range, our true peak)
//   libebur128:  libebur128 alone with its own true peak, as the renderer measured before
//   floor:       libebur128's loudness and range without any true peak
//   true peak:   each interpolator alone on the same samples in memory
//   ffmpeg:      `ffmpeg -af ebur128=peak=true` on the same file, its CPU time
//                (user + system, as manual time), where ffmpeg is installed.
// Then tarnwick-render with --loudness, and with --target-lufs, on a file
// whose level swells and falls: the search's cost against one plain render.
// And the program itself on a file of real music named by
// TARNWICK_BENCH_MUSIC (skipped without it): a --loudness render and
// target searches, each run's CPU time and peak resident size.
#include "audio_io/sound_file.h"
#include "engine/clap_module.h"
#include "engine/plugin_instance.h"
#include "engine/render_file.h"
#include "meters/loudness_meter.h"
#include "meters/true_peak_meter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;
constexpr sf_count_t FRAMES = sf_count_t{RATE} * 600;
constexpr std::size_t BLOCK = 512;

// Chords whose level swells and falls over eight seconds, with some noise.
float sample(sf_count_t frame, int channel, std::uint32_t& noise) {
    const double t = static_cast<double>(frame) / RATE;
    const double swell = 0.3 + 0.25 * std::sin(2 * M_PI * t / 8.0);
    double v = std::sin(2 * M_PI * 110.0 * t) + std::sin(2 * M_PI * 164.8 * t) +
               std::sin(2 * M_PI * (440.0 + 220.0 * channel) * t);
    noise = noise * 1664525u + 1013904223u;
    v += (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.2;
    return static_cast<float>(swell * v / 2.0);
}

struct Fixture {
    fs::path dir;
    fs::path input;
    fs::path output;
    std::vector<float> samples;  // the file's frames, interleaved
    Fixture() {
        std::string name = (fs::temp_directory_path() / "tarnwick-loudness-bench-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir = name;
        input = dir / "in.wav";
        output = dir / "out.wav";
        SF_INFO info{};
        info.samplerate = RATE;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
        std::uint32_t noise = 1;
        samples.resize(static_cast<std::size_t>(FRAMES) * 2);
        for (sf_count_t i = 0; i < FRAMES; ++i)
            for (int c = 0; c < 2; ++c) samples[static_cast<std::size_t>(2 * i + c)] = sample(i, c, noise);
        sf_writef_float(file, samples.data(), FRAMES);
        sf_close(file);
    }
    ~Fixture() { fs::remove_all(dir); }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Reads the file in render-sized blocks into `add`.
template <class Add>
void read_file(Add&& add) {
    SoundFileReader reader(fixture().input);
    std::vector<float> block(BLOCK * 2);
    for (std::size_t n; (n = reader.read(block.data(), BLOCK)) > 0;) add(block.data(), n);
}

void BM_MeasureFile_Ours(benchmark::State& state) {
    (void)fixture();  // written before the clock runs
    for (auto _ : state) {
        LoudnessMeter meter(2, RATE);
        read_file([&](const float* frames, std::size_t n) { meter.add(frames, n); });
        benchmark::DoNotOptimize(meter.result());
    }
}

// Argument: libebur128's true peak on (1) or off (0, the floor).
void BM_MeasureFile_Libebur128(benchmark::State& state) {
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | (state.range(0) != 0 ? EBUR128_MODE_TRUE_PEAK : 0);
    for (auto _ : state) {
        ebur128_state* meter = ebur128_init(2, RATE, mode);
        read_file([&](const float* frames, std::size_t n) { ebur128_add_frames_float(meter, frames, n); });
        double lufs = 0.0, range = 0.0, peak = 0.0;
        ebur128_loudness_global(meter, &lufs);
        ebur128_loudness_range(meter, &range);
        if (state.range(0) != 0) ebur128_true_peak(meter, 0, &peak);
        benchmark::DoNotOptimize(lufs + range + peak);
        ebur128_destroy(&meter);
    }
}

void BM_ReadFile(benchmark::State& state) {
    for (auto _ : state) {
        float largest = 0.0f;
        read_file([&](const float* frames, std::size_t n) {
            for (std::size_t i = 0; i < 2 * n; ++i) largest = std::max(largest, std::fabs(frames[i]));
        });
        benchmark::DoNotOptimize(largest);
    }
}

void BM_TruePeakInMemory_Ours(benchmark::State& state) {
    const std::vector<float>& x = fixture().samples;
    for (auto _ : state) {
        TruePeakMeter meter(2, RATE);
        for (std::size_t i = 0; i < x.size() / 2; i += BLOCK)
            meter.add(x.data() + 2 * i, std::min(BLOCK, x.size() / 2 - i));
        benchmark::DoNotOptimize(meter.peak());
    }
}

void BM_TruePeakInMemory_Libebur128(benchmark::State& state) {
    const std::vector<float>& x = fixture().samples;
    for (auto _ : state) {
        ebur128_state* meter = ebur128_init(2, RATE, EBUR128_MODE_TRUE_PEAK);
        for (std::size_t i = 0; i < x.size() / 2; i += BLOCK)
            ebur128_add_frames_float(meter, x.data() + 2 * i, std::min(BLOCK, x.size() / 2 - i));
        double peak = 0.0;
        ebur128_true_peak(meter, 0, &peak);
        benchmark::DoNotOptimize(peak);
        ebur128_destroy(&meter);
    }
}

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_MeasureFile_Ffmpeg(benchmark::State& state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string command = "ffmpeg -nostdin -nostats -hide_banner -loglevel error -i '" +
                                fixture().input.string() + "' -af ebur128=peak=true -f null - >/dev/null 2>&1";
    for (auto _ : state) {
        const double before = children_cpu_seconds();
        const int status = std::system(command.c_str());
        if (status != 0) state.SkipWithError("ffmpeg failed");
        state.SetIterationTime(children_cpu_seconds() - before);
    }
}

const ClapModule& module() {
    static const ClapModule m(TARNWICK_MODULE_PATH);
    return m;
}

// Argument: 0 renders with --loudness, 1 with --target-lufs -9 (clip -1 dB both).
void BM_RenderFile(benchmark::State& state) {
    RenderSettings s;
    PluginInstance probe(module());
    const clap_id clip = probe.find_param("Clip Amount")->id;
    s.values = {{clip, *probe.text_to_value(clip, "-1")}};
    s.loudness = true;
    if (state.range(0) != 0) s.target_lufs = -9.0;
    unsigned passes = 0;
    for (auto _ : state) {
        const FileReport report = render_file(module(), s, fixture().input, fixture().output);
        if (report.target) passes = report.target->passes;
    }
    state.counters["passes"] = passes;
}

// tarnwick-render on TARNWICK_BENCH_MUSIC, clip -1 dB, output to /dev/null:
// argument 0 with --loudness, else with --target-lufs -ARG. CPU time (user +
// system of that one child, as manual time) and its peak resident size.
void BM_ProgramOnMusic(benchmark::State& state) {
    const char* music = std::getenv("TARNWICK_BENCH_MUSIC");
    if (music == nullptr || *music == '\0') {
        state.SkipWithError("TARNWICK_BENCH_MUSIC names no file of music");
        return;
    }
    std::vector<std::string> words = {TARNWICK_RENDER_PATH, "--plugin", TARNWICK_MODULE_PATH, "--quiet",
                                      "--clip", "-1", "--format", "wav"};
    if (state.range(0) == 0) {
        words.emplace_back("--loudness");
    } else {
        words.emplace_back("--target-lufs");
        words.push_back(std::to_string(-state.range(0)));
    }
    words.emplace_back(music);
    words.emplace_back("/dev/null");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    double peak_mb = 0.0;
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start tarnwick-render");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tarnwick-render failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
        peak_mb = std::max(peak_mb, static_cast<double>(usage.ru_maxrss) / 1024.0);  // ru_maxrss is in KiB
    }
    state.counters["peak_MB"] = peak_mb;
}

}  // namespace

BENCHMARK(BM_MeasureFile_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeasureFile_Libebur128)
    ->ArgName("true_peak")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeasureFile_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_TruePeakInMemory_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TruePeakInMemory_Libebur128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderFile)->ArgName("target")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ProgramOnMusic)
    ->ArgName("minus_target_lufs")
    ->Arg(0)
    ->Arg(18)
    ->Arg(14)
    ->Arg(11)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK_MAIN();
