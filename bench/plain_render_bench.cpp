// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A plain render as people run it, beside sox doing the same on the same file:
// a 5-minute stereo 48 kHz 24-bit WAV, raised 6 dB and written as 24-bit WAV,
//   ours:  tarnwick-render -g 6 --bits 24 in.wav out.wav
//   sox:   sox in.wav -b 24 out.wav gain 6
//   floor: cp in.wav out.wav (the file's bytes read and written, nothing else)
// each a process of its own, one after the other in every iteration, so the
// three share the machine's moods. Each one's CPU time (user + system) comes
// from the kernel's account of the finished child. Reported: the medians, and
// the median of each iteration's ratios to sox (ours_per_sox must stay <= 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;
constexpr sf_count_t FRAMES = sf_count_t{RATE} * 300;
constexpr std::size_t BLOCK = 4096;

// Chords with noise whose level swells and falls, so +6 dB clips now and then.
void write_input(const fs::path& path) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::abort();
    std::vector<float> block(BLOCK * 2);
    std::uint32_t noise = 1;
    for (sf_count_t start = 0; start < FRAMES; start += BLOCK) {
        for (std::size_t i = 0; i < BLOCK; ++i) {
            const double t = static_cast<double>(start + static_cast<sf_count_t>(i)) / RATE;
            const double swell = 0.35 + 0.25 * std::sin(2 * M_PI * t / 8.0);
            for (int c = 0; c < 2; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double v = std::sin(2 * M_PI * 110.0 * t) + std::sin(2 * M_PI * (440.0 + 220.0 * c) * t) +
                                 (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.4;
                block[2 * i + static_cast<std::size_t>(c)] = static_cast<float>(swell * v / 2.0);
            }
        }
        sf_writef_float(file, block.data(), BLOCK);
    }
    sf_close(file);
}

struct Fixture {
    fs::path dir, input, output;
    Fixture() {
        std::string name = (fs::temp_directory_path() / "tarnwick-plain-render-bench-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir = name;
        input = dir / "in.wav";
        output = dir / "out.wav";
        write_input(input);
    }
    ~Fixture() { fs::remove_all(dir); }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Runs a program (found on PATH), its output to /dev/null; its CPU seconds, or
// a negative value when it could not run or failed.
double child_cpu_seconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void BM_PlainRender_OursSoxFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::vector<std::string> ours = {
        TARNWICK_RENDER_PATH, "--plugin",       TARNWICK_MODULE_PATH, "-g", "6", "--bits", "24",
        f.input.string(),     f.output.string()};
    const std::vector<std::string> sox = {"sox", f.input.string(), "-b", "24", f.output.string(), "gain", "6"};
    const std::vector<std::string> floor = {"cp", f.input.string(), f.output.string()};
    std::vector<double> ours_s, sox_s, floor_s, ours_ratio, floor_ratio;
    for (auto _ : state) {
        const double o = child_cpu_seconds(ours);
        const double s = child_cpu_seconds(sox);
        const double c = child_cpu_seconds(floor);
        if (o < 0 || s <= 0 || c < 0) {
            state.SkipWithError(s < 0 ? "sox did not run (is it installed?)" : "a render or copy failed");
            return;
        }
        state.SetIterationTime(o);
        ours_s.push_back(o);
        sox_s.push_back(s);
        floor_s.push_back(c);
        ours_ratio.push_back(o / s);
        floor_ratio.push_back(c / s);
    }
    state.counters["ours_s"] = median(ours_s);
    state.counters["sox_s"] = median(sox_s);
    state.counters["floor_s"] = median(floor_s);
    state.counters["ours_per_sox"] = median(ours_ratio);
    state.counters["floor_per_sox"] = median(floor_ratio);
}

}  // namespace

BENCHMARK(BM_PlainRender_OursSoxFloor)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK_MAIN();
