// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The built module as a host runs it: loaded, entered through clap_entry or
// GetPluginFactory, activated at 48 kHz, 512-frame stereo blocks with separate
// input and output buffers. Beside it, in the same run, the algorithm as a
// plain loop (powf and tanhf per sample) and a copy of the block, the floor
// any plug-in pays. Reported in ns per stereo frame.
#include "clap_test_host.h"
#include "literal_clipper.h"
#include "module_loader.h"
#include "vst3_test_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times one audio block pushed again and again through the plug-in's CLAP and VST3 entry points, a
// plain loop and a bare copy. Each benchmark prepares its instance or buffers untimed, fills the
// input once with fill_signal(), repeats the block in the timed loop and ends in report(), which
// turns the total into time per frame. FRAMES is the buffer length, the largest block announced to
// the plug-in and the divisor in report(), so the figures stay comparable only while they all use
// it.
constexpr std::uint32_t FRAMES = 512;
// The CLAP events address the parameters by these ids, so they have to equal the ones the built
// module publishes.
constexpr clap_id GAIN = 3165055;
constexpr clap_id CLIP_AMOUNT = 858542119;
constexpr clap_id SOFTNESS = 1319065985;

// Both channels peak at 1.5, above full scale, and differ in pitch: at 48 kHz, 0.05 radians per
// frame is about 382 Hz and 0.07 about 535 Hz.
void fill_signal(float* left, float* right) {
    for (std::uint32_t i = 0; i < FRAMES; ++i) {
        left[i] = std::sin(static_cast<float>(i) * 0.05f) * 1.5f;
        right[i] = std::cos(static_cast<float>(i) * 0.07f) * 1.5f;
    }
}

// An inverted rate is time divided by count, in seconds; the console's SI suffix shows it as
// nanoseconds. 1000 iterations are 512000 frames, so 1.024 ms of CPU time gives 2n.
void report(benchmark::State& state) {
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * FRAMES),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One CLAP instance of the built module, active and processing.
class ClapInstance {
public:
    ClapInstance() {
        std::string error;
        void* module = load_module(TARNWICK_MODULE_PATH, error);
        const auto* entry = static_cast<const clap_plugin_entry*>(module_symbol(module, "clap_entry"));
        if (!entry || !entry->init(TARNWICK_MODULE_PATH)) return;
        const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
        plugin_ = factory->create_plugin(factory, &host_.host, descriptor->id);
        // CLAP fixes this order, and the short circuit stops at the first step that fails. A null
        // plugin_ is what ready() reports and what makes the destructor do nothing.
        if (!plugin_ || !plugin_->init(plugin_) || !plugin_->activate(plugin_, 48000.0, 1, FRAMES) ||
            !plugin_->start_processing(plugin_))
            plugin_ = nullptr;
        fill_signal(buffers_.in_left.data(), buffers_.in_right.data());
        buffers_.process.out_events = out_.list();
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;
    // Undoes the start-up in reverse. It runs before the members go, so host_ and the buffers
    // still exist while the plug-in shuts down.
    ~ClapInstance() {
        if (!plugin_) return;
        plugin_->stop_processing(plugin_);
        plugin_->deactivate(plugin_);
        plugin_->destroy(plugin_);
    }

    [[nodiscard]] bool ready() const { return plugin_ != nullptr; }
    // Needs ready() to be true. The event list is borrowed for this one call, and the input
    // buffers are reused as they are.
    void process(const InputEvents& events) {
        buffers_.process.in_events = events.list();
        plugin_->process(plugin_, &buffers_.process);
        benchmark::DoNotOptimize(buffers_.out_left.data());
    }

private:
    TestHost host_;
    const clap_plugin* plugin_ = nullptr;
    StereoBuffers buffers_{FRAMES, 0.0f};
    OutputEvents out_;
};

// The parameter changes go in with an untimed block, so the timed blocks carry no events and run
// at fixed settings.
void BM_ClapSteady(benchmark::State& state) {
    ClapInstance instance;
    if (!instance.ready()) return state.SkipWithError("the module did not load");
    InputEvents setting;
    setting.param_value(0, SOFTNESS, static_cast<double>(state.range(0)) / 100.0);
    setting.param_value(0, GAIN, 0.6);
    setting.param_value(0, CLIP_AMOUNT, 0.8);
    instance.process(setting);
    const InputEvents none;
    instance.process(none);  // the 10 ms ramps end here
    for (auto _ : state) instance.process(none);
    report(state);
}

// A change of all three parameters with every block: they ramp 480 of 512 frames.
void BM_ClapRamping(benchmark::State& state) {
    ClapInstance instance;
    if (!instance.ready()) return state.SkipWithError("the module did not load");
    InputEvents up, down;
    for (const auto& [events, value] : {std::pair{&up, 0.8}, std::pair{&down, 0.2}}) {
        events->param_value(0, GAIN, value);
        events->param_value(0, CLIP_AMOUNT, value);
        events->param_value(0, SOFTNESS, value);
    }
    // Flipping before each block sends 0.8, 0.2, 0.8 and so on, so each block gets new targets. A
    // 10 ms ramp is 480 frames at 48 kHz, which leaves 32 settled frames in a block.
    bool rising = false;
    for (auto _ : state) {
        rising = !rising;
        instance.process(rising ? up : down);
    }
    report(state);
}

void BM_Vst3Steady(benchmark::State& state) {
    using namespace vst3;
    const vst3_test::Vst3Module module(TARNWICK_MODULE_PATH);
    if (!module.error().empty()) return state.SkipWithError(module.error().c_str());
    IPluginFactory* factory = module.factory();
    PClassInfo info{};
    void* object = nullptr;
    if (factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid, &object) != kResultOk)
        return state.SkipWithError("no instance");
    auto* component = static_cast<IComponent*>(object);
    vst3_test::HostContext context;
    component->initialize(&context);
    IAudioProcessor* processor = nullptr;
    // A second interface on the same object, with a reference of its own, hence the two release()
    // calls at the end.
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ProcessSetup setup = vst3_test::realtime_setup(FRAMES, 48000.0);
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
    vst3_test::StereoBlock block(FRAMES, 0.0f);
    fill_signal(block.in_left.data(), block.in_right.data());
    for (auto _ : state) {
        processor->process(block.data);
        benchmark::DoNotOptimize(block.out_left.data());
    }
    report(state);
    // Stops in the reverse order of the start; both references are dropped before context and
    // module go out of scope.
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    processor->release();
    component->release();
}

// The algorithm written out as plainly as it can be (softness 0.5), from the
// input buffers to the output buffers.
void BM_ReferenceLoop(benchmark::State& state) {
    std::vector<float> in_left(FRAMES), in_right(FRAMES), out_left(FRAMES), out_right(FRAMES);
    fill_signal(in_left.data(), in_right.data());
    const float* inputs[] = {in_left.data(), in_right.data()};
    float* outputs[] = {out_left.data(), out_right.data()};
    float gain_db = 4.8f;
    float clip_db = -4.8f;
    float softness = 0.5f;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < FRAMES; ++i) {
            const float gain = literal_db_to_gain(gain_db);
            const float threshold = literal_db_to_gain(clip_db);
            for (int k = 0; k < 2; ++k) outputs[k][i] = literal_clip(inputs[k][i] * gain, threshold, softness);
        }
        benchmark::DoNotOptimize(out_left.data());
        // Makes the compiler assume the settings may have changed, so it cannot fold them as
        // constants or carry the converted gains from one block to the next.
        benchmark::DoNotOptimize(gain_db);
        benchmark::DoNotOptimize(clip_db);
        benchmark::DoNotOptimize(softness);
    }
    report(state);
}

void BM_CopyFloor(benchmark::State& state) {
    std::vector<float> in_left(FRAMES), in_right(FRAMES), out_left(FRAMES), out_right(FRAMES);
    fill_signal(in_left.data(), in_right.data());
    for (auto _ : state) {
        std::memcpy(out_left.data(), in_left.data(), FRAMES * sizeof(float));
        std::memcpy(out_right.data(), in_right.data(), FRAMES * sizeof(float));
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
        // Counts all memory as touched, so the copies cannot be dropped as repeats of the previous
        // pass.
        benchmark::ClobberMemory();
    }
    report(state);
}

}  // namespace

BENCHMARK(BM_ClapSteady)->ArgName("softness_percent")->Arg(0)->Arg(50)->Arg(100);
BENCHMARK(BM_ClapRamping);
BENCHMARK(BM_Vst3Steady);
BENCHMARK(BM_ReferenceLoop);
BENCHMARK(BM_CopyFloor);
BENCHMARK_MAIN();
