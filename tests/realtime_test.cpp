// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Proves the audio path allocates nothing — the core, and the CLAP, VST3 and
// LV2 process calls: this binary replaces malloc and operator new and counts
// every allocation made on the thread under watch.
// Not built with sanitizers, which own these symbols themselves.
#include "clap_test_host.h"
#include "host/clap/clap_plugin.h"
#include "host/vst3/abi/factory.h"
#include "host/vst3/vst3_plugin.h"
#include "lib/clip_kernels.h"
#include "lib/clipper_plugin.h"
#include "simd_levels.h"
#include "vst3_test_host.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cstdlib>
#include <new>
#include <vector>

// Counts allocations on the audio path by replacing the C and C++ allocation functions for the
// whole test binary. Each replacement notes the call, if the calling thread is being watched, and
// passes it on to glibc's own function. A test prepares everything first, puts a Watch around the
// process calls and expects a count of zero. The core, CLAP, VST3 and LV2 paths are run this way
// once per SIMD level.
extern "C" vst3::IPluginFactory* PLUGIN_API GetPluginFactory();

extern "C" {
// glibc's entry points behind the public names. The replacements must call these, since calling
// malloc() from here would come back to the replacement itself.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// Per thread, so that what other threads allocate meanwhile is not counted against the audio path.
thread_local bool watching = false;
thread_local std::size_t allocations = 0;

void note_allocation() {
    if (watching) ++allocations;
}

struct Watch {
    Watch() {
        // The count is cleared before watching starts, so each Watch begins at zero. Watches must
        // not be nested on a thread: the inner one would reset the outer one's count and end its
        // watching.
        allocations = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
    std::size_t count() const { return allocations; }
};

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    note_allocation();
    return __libc_realloc(pointer, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note_allocation();
    return __libc_memalign(alignment, size);
}
// Unlike the others this reports failure by its return value and hands the memory back through
// out.
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note_allocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
// Releasing memory is noted too, so a test that expects zero also fails when the audio path frees
// something.
void free(void* pointer) {
    note_allocation();
    __libc_free(pointer);
}
}

// Goes to __libc_malloc directly, so one new counts once and not again in malloc(). A size of 0
// becomes 1 because operator new must return a pointer that is not null.
void* operator new(std::size_t size) {
    note_allocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The array forms call the single forms, which do the noting, so they add none of their own.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    note_allocation();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept {
    note_allocation();
    __libc_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The sized and aligned forms all end in the plain delete: memory from __libc_memalign is released
// by __libc_free as well.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

TEST(Realtime, CounterSeesAllocations) {
    Watch watch;
    std::vector<int> vector(10);
    void* raw = std::malloc(16);
    std::free(raw);
    // At least the vector's storage, the malloc and the free. Without this check, a zero in the
    // tests below could also mean that the replacements are not in use.
    EXPECT_GE(watch.count(), 3u);
}

// Every kernel level this CPU runs: the process tests below run once per level.
class RealtimeLevels : public SimdLevelTest {};

TEST_P(RealtimeLevels, ProcessNeverAllocates) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    params.activate(48000.0f);
    std::vector<float> left(512), right(512);
    float* channels[] = {left.data(), right.data()};

    Watch watch;
    // 100 blocks fill the scope ring past its capacity; changes keep ramps running.
    for (int block = 0; block < 100; ++block) {
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<float>(i % 64) / 16.0f - 2.0f;
        if (block % 3 == 0) {
            // The divisors 10, 7 and 5 differ so that the parameters move in changing
            // combinations.
            params.gain.set_normalized(static_cast<float>(block % 10) / 10.0f);
            params.clip_amount.set_normalized(static_cast<float>(block % 7) / 7.0f);
            params.softness.set_normalized(static_cast<float>(block % 5) / 5.0f);
        }
        // Stereo, then the right channel alone, then a call with no channels at all.
        plugin.process(channels, 2, 256);
        plugin.process(channels + 1, 1, 256);
        plugin.process(nullptr, 0, 64);
    }
    EXPECT_EQ(watch.count(), 0u);
}

// Whole CLAP process calls: automation splitting the block, modulation, and
// the editor's edits applied and reported from the audio thread.
TEST_P(RealtimeLevels, ClapProcessNeverAllocates) {
    TestHost host;
    const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "com.tarnwick.tarnwick");
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));
    ClapPlugin& self = *ClapPlugin::from(plugin);
    FloatParameter& gain = self.core().params()->gain;

    StereoBuffers buffers(512, 0.7f);
    InputEvents events;
    // Eight values and eight modulations, each modulation one frame after its value, so the block
    // is split at many places.
    for (std::uint32_t t = 0; t < 512; t += 64) {
        events.param_value(t, 858542119, static_cast<double>(t) / 512.0);
        events.param_mod(t + 1, 1319065985, 0.1);
    }
    OutputEvents out;
    buffers.process.in_events = events.list();
    buffers.process.out_events = out.list();

    std::size_t process_allocations = 0;
    for (int block = 0; block < 100; ++block) {
        // Made before the Watch, as the editor's side of the work; the process call then has edits
        // to apply and report.
        self.begin_gesture(gain);
        self.set_normalized(gain, static_cast<float>(block % 10) / 10.0f);
        self.end_gesture(gain);
        // Cleared outside the Watch, so that the test host's own list does not count.
        out.events.clear();
        Watch watch;
        EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        process_allocations += watch.count();
        // The begin, the value and the end of the gesture, reported to the host.
        ASSERT_EQ(out.events.size(), 3u);
    }
    EXPECT_EQ(process_allocations, 0u);
    plugin->destroy(plugin);
}

// Whole VST3 process calls with automation points from many queues: the
// change array was reserved up front, so gathering and sorting never grow it.
TEST_P(RealtimeLevels, Vst3ProcessNeverAllocates) {
    using namespace vst3;
    IPluginFactory* factory = GetPluginFactory();
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(vst3_glue::CLASS_ID, IAudioProcessor::iid, &object), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(object);
    ASSERT_EQ(processor->queryInterface(IComponent::iid, &object), kResultOk);
    auto* component = static_cast<IComponent*>(object);
    vst3::ProcessSetup setup = vst3_test::realtime_setup();
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    ASSERT_EQ(processor->setProcessing(1), kResultOk);

    vst3_test::ParameterChanges changes;
    // Offsets are added from 500 down to 0, 26 points per parameter, so they arrive in the reverse
    // of time order. The third parameter's offsets are zero or negative, before the block's start.
    for (int32 offset = 500; offset >= 0; offset -= 20) {
        changes.add(3165055, offset, offset / 512.0);
        changes.add(858542119, offset, 1.0 - offset / 512.0);
        changes.add(1319065985, -offset, 0.3);
    }
    vst3_test::StereoBlock block(512, 0.6f);
    // The same changes are given to every block.
    block.data.inputParameterChanges = &changes;

    std::size_t process_allocations = 0;
    for (int i = 0; i < 50; ++i) {
        Watch watch;
        EXPECT_EQ(processor->process(block.data), kResultOk);
        process_allocations += watch.count();
    }
    EXPECT_EQ(process_allocations, 0u);
    processor->setProcessing(0);
    component->setActive(0);
    component->release();
    processor->release();
    factory->release();
}

// Whole LV2 run calls, in place and apart, with every control port moving
// so ramps start at the blocks' first frames and keep running.
TEST_P(RealtimeLevels, Lv2RunNeverAllocates) {
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    ASSERT_NE(descriptor, nullptr);
    const LV2_Feature* no_features[] = {nullptr};
    LV2_Handle plugin = descriptor->instantiate(descriptor, 48000.0, "", no_features);
    ASSERT_NE(plugin, nullptr);
    StereoBuffers buffers(512, 0.7f);
    float* in_left = buffers.in_left.data();
    float* in_right = buffers.in_right.data();
    float* out_left = buffers.out_left.data();
    float* out_right = buffers.out_right.data();
    float controls[3] = {0.0f, 0.0f, 50.0f};
    // The controls are ports 4 to 6; audio uses 0 and 1 for input, 2 and 3 for output.
    for (std::uint32_t port = 0; port < 3; ++port) descriptor->connect_port(plugin, 4 + port, &controls[port]);
    descriptor->connect_port(plugin, 0, in_left);
    descriptor->connect_port(plugin, 1, in_right);
    descriptor->activate(plugin);

    std::size_t run_allocations = 0;
    for (int block = 0; block < 100; ++block) {
        // Even blocks write over their input, odd blocks into separate buffers.
        const bool in_place = block % 2 == 0;
        descriptor->connect_port(plugin, 2, in_place ? in_left : out_left);
        descriptor->connect_port(plugin, 3, in_place ? in_right : out_right);
        controls[0] = static_cast<float>(block % 10) * 4.0f - 20.0f;
        controls[1] = -static_cast<float>(block % 7) * 3.0f;
        controls[2] = static_cast<float>(block % 5) * 25.0f;
        Watch watch;
        descriptor->run(plugin, 512);
        // A second, odd-sized run continues the ramps that the first one started.
        descriptor->run(plugin, 37);
        run_allocations += watch.count();
    }
    EXPECT_EQ(run_allocations, 0u);
    descriptor->deactivate(plugin);
    descriptor->cleanup(plugin);
}

INSTANTIATE_TEST_SUITE_P(Levels, RealtimeLevels, SIMD_LEVELS, simd_level_test_name);

}  // namespace
