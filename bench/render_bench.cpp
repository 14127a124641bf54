// tarnwick-render on a 10-minute stereo 48 kHz 16-bit WAV, beside a plain
// libsndfile copy of the same file (read as float, written as 16-bit: the
// floor any renderer pays for file I/O) and the plug-in's processing of the
// same frames in memory through the CLAP module. Wall and CPU time per file.
#include "clap_module.h"
#include "plugin_instance.h"
#include "render_file.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;
constexpr sf_count_t FRAMES = sf_count_t{RATE} * 600;
constexpr std::size_t BLOCK = 512;

// The input file, written once per run, removed at exit.
struct Fixture {
    fs::path dir;
    fs::path input;
    fs::path output;
    Fixture() {
        std::string name = (fs::temp_directory_path() / "tarnwick-render-bench-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir = name;
        input = dir / "in.wav";
        output = dir / "out.wav";
        SF_INFO info{};
        info.samplerate = RATE;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
        std::vector<float> block(BLOCK * 2);
        for (sf_count_t start = 0; start < FRAMES; start += BLOCK) {
            for (std::size_t i = 0; i < BLOCK; ++i) {
                const double t = static_cast<double>(start + static_cast<sf_count_t>(i)) / RATE;
                block[2 * i] = static_cast<float>(0.9 * std::sin(2 * M_PI * 110.0 * t));
                block[2 * i + 1] = static_cast<float>(0.9 * std::sin(2 * M_PI * 165.0 * t));
            }
            sf_writef_float(file, block.data(), BLOCK);
        }
        sf_close(file);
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

void BM_RenderFile(benchmark::State& state) {
    const RenderSettings s = settings();
    for (auto _ : state) benchmark::DoNotOptimize(render_file(module(), s, fixture().input, fixture().output));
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

BENCHMARK(BM_RenderFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
