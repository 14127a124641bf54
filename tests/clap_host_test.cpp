// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Drives the built plug-in module the way a CLAP host does: loaded, the entry,
// the factory, and only the published tables from there on.
#include "clap_test_host.h"
#include "module_loader.h"

#include "host/clap/abi/ext/audio_ports.h"
#include "host/clap/abi/ext/audio_ports_config.h"
#include "host/clap/abi/ext/latency.h"
#include "host/clap/abi/ext/remote_controls.h"
#include "host/clap/abi/ext/render.h"
#include "host/clap/abi/ext/state.h"
#include "host/clap/abi/ext/tail.h"
#include "host/clap/abi/ext/track_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace {

// The ids are written as literals on purpose, as a host would have them in a saved project.
// ParameterInfo compares them with what the module publishes, so a changed id fails there instead
// of silently following the plug-in.
constexpr clap_id GAIN = 3165055;
constexpr clap_id CLIP_AMOUNT = 858542119;
constexpr clap_id SOFTNESS = 1319065985;
constexpr char PLUGIN_ID[] = "com.tarnwick.tarnwick";

// The module stays loaded for the whole test program, as in a host.
const clap_plugin_entry& entry() {
    // A static local is initialised once, so init runs a single time however many tests call
    // entry(). If the lambda throws, the static counts as uninitialised and the next call tries
    // the load again.
    static const clap_plugin_entry* loaded = [] {
        std::string error;
        void* module = load_module(TARNWICK_MODULE_PATH, error);
        if (!module) throw std::runtime_error(error);
        const auto* e = static_cast<const clap_plugin_entry*>(module_symbol(module, "clap_entry"));
        // The order matters: the symbol is checked before it is used, and init must succeed before
        // get_factory may be called. Going through entry() therefore guarantees that factory()
        // sees an initialised module.
        if (!e || !e->init(TARNWICK_MODULE_PATH)) throw std::runtime_error("no usable clap_entry");
        return e;
    }();
    return *loaded;
}

const clap_plugin_factory& factory() {
    return *static_cast<const clap_plugin_factory*>(entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// Gives each test its own host and an initialised but inactive plug-in. Tests that process audio
// call activate() themselves, because several of them check what happens before activation.
class ClapHost : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = factory().create_plugin(&factory(), &host.host, PLUGIN_ID);
        ASSERT_NE(plugin, nullptr);
        // CLAP requires init before other plug-in calls, so the extension queries come after it. A
        // failed ASSERT here skips the test body, which may therefore use params and state without
        // checking them.
        ASSERT_TRUE(plugin->init(plugin));
        params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        ASSERT_NE(params, nullptr);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, so the pointer can still be null. The plug-in is
        // destroyed here, before the fixture's members go, because it was created with a pointer
        // into host.
        if (plugin) plugin->destroy(plugin);
    }

    // The cast is unchecked: T must be the struct that belongs to the id. A null result is passed
    // on, so callers rely on the extension being offered.
    template <typename T>
    const T* extension(const char* id) {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }
    // Blocks may have 1 to 4096 frames, which covers the largest used here, 1024. A failed ASSERT
    // returns only from this helper, leaving active false while the calling test continues.
    void activate(double rate = 48000.0) {
        ASSERT_TRUE(plugin->activate(plugin, rate, 1, 4096));
        ASSERT_TRUE(plugin->start_processing(plugin));
        active = true;
    }
    double value(clap_id id) {
        // Parameter values lie in 0 to 1, so -1 cannot be mistaken for a real reading if get_value
        // fails.
        double v = -1.0;
        EXPECT_TRUE(params->get_value(plugin, id, &v));
        return v;
    }
    std::string text(clap_id id, double v) {
        char buffer[64];
        EXPECT_TRUE(params->value_to_text(plugin, id, v, buffer, sizeof(buffer)));
        return buffer;
    }
    // The output event list is null, so each use also requires the plug-in to flush for a host
    // that collects no events.
    void flush(const InputEvents& events) { params->flush(plugin, events.list(), nullptr); }
    std::string save() {
        OutputStream out;
        EXPECT_TRUE(state->save(plugin, &out.stream));
        return out.bytes;
    }
    // Hard clip only, so the output shows the gain exactly; once active, the
    // softness ramp is played out.
    void make_transparent() {
        // Softness 0 removes the soft part of the curve, so samples below the threshold are only
        // scaled. On an active plug-in the change is ramped; the expected values below imply 480
        // frames (12 dB at 0.025 dB a frame), so one silent block of 1024 finishes it. Call
        // activate() first if the test needs both, or the ramp is not played out.
        InputEvents events;
        events.param_value(0, SOFTNESS, 0.0);
        flush(events);
        if (active) {
            StereoBuffers settle(1024, 0.0f);
            plugin->process(plugin, &settle.process);
        }
    }

    TestHost host;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    bool active = false;
};

// Decibels to a linear factor, where 0.05 is 1/20: 12 dB gives 10^0.6, about 3.981. Some tests
// compare the product with EXPECT_EQ, so rewriting this float expression can break them through
// rounding alone.
float gain_factor(float db) { return std::pow(10.0f, db * 0.05f); }

TEST(ClapEntry, FactoryAndDescriptor) {
    EXPECT_EQ(entry().clap_version.major, 1u);
    EXPECT_EQ(entry().clap_version.minor, 2u);
    EXPECT_EQ(entry().clap_version.revision, 2u);
    EXPECT_EQ(entry().get_factory("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ(entry().get_factory(nullptr), nullptr);
    EXPECT_EQ(factory().get_plugin_count(&factory()), 1u);
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 1), nullptr);

    const clap_plugin_descriptor* d = factory().get_plugin_descriptor(&factory(), 0);
    ASSERT_NE(d, nullptr);
    // Equal pointers, not just equal contents: the descriptor must be one lasting object, since a
    // host may keep the pointer.
    EXPECT_EQ(d, factory().get_plugin_descriptor(&factory(), 0));
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 2u);
    EXPECT_STREQ(d->id, PLUGIN_ID);
    EXPECT_STREQ(d->name, "tarnwick");
    EXPECT_STREQ(d->vendor, "Vontair");
    EXPECT_STREQ(d->version, TARNWICK_VERSION);  // the build's project version
    EXPECT_STREQ(d->description, "A clipper: adjustable gain, clip amount, and softness.");
    EXPECT_STREQ(d->url, d->manual_url);
    EXPECT_STREQ(d->url, d->support_url);
    EXPECT_EQ(std::string_view(d->url).substr(0, 8), "https://");
    ASSERT_NE(d->features, nullptr);
    EXPECT_STREQ(d->features[0], "audio-effect");
    EXPECT_STREQ(d->features[1], "distortion");
    EXPECT_STREQ(d->features[2], "stereo");
    // The feature list has no count, so a host stops at the null entry.
    EXPECT_EQ(d->features[3], nullptr);
}

TEST(ClapEntry, CreatesOnlyWithTheExactId) {
    TestHost host;
    // Near misses of the real id: last letter in the wrong case, a trailing space, one letter
    // short, and empty. Together they rule out prefix and case-insensitive matching.
    for (const char* id : {"com.tarnwick.tarnwicK", "com.tarnwick.tarnwick ", "com.tarnwick.tarnwic", ""})
        EXPECT_EQ(factory().create_plugin(&factory(), &host.host, id), nullptr) << id;
    EXPECT_EQ(factory().create_plugin(&factory(), &host.host, nullptr), nullptr);
    EXPECT_EQ(factory().create_plugin(&factory(), nullptr, PLUGIN_ID), nullptr);
    const clap_plugin* plugin = factory().create_plugin(&factory(), &host.host, PLUGIN_ID);
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->desc->name, "tarnwick");
    plugin->destroy(plugin);
}

TEST_F(ClapHost, OffersItsExtensionsAndNothingElse) {
    for (const char* id : {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_LATENCY, CLAP_EXT_PARAMS,
                           CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_RENDER, CLAP_EXT_STATE, CLAP_EXT_TAIL,
                           CLAP_EXT_TRACK_INFO})
        EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
    // The draft id of remote controls is refused although the current one is offered. The gui,
    // timer and fd extensions are in neither list, so this test passes whether or not they are
    // present.
    for (const char* id : {"clap.note-ports", "clap.remote-controls.draft/2", "clap.params ", ""})
        EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << id;
    EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
}

TEST_F(ClapHost, OneStereoLayout) {
    const auto* ports = extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    for (const bool is_input : {true, false}) {
        EXPECT_EQ(ports->count(plugin, is_input), 1u);
        clap_audio_port_info info{};
        ASSERT_TRUE(ports->get(plugin, 0, is_input, &info));
        EXPECT_EQ(info.id, is_input ? 0u : 1u);
        EXPECT_STREQ(info.name, is_input ? "Input" : "Output");
        // Equality, not a bit test: the port must not also claim 64-bit support.
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        EXPECT_FALSE(ports->get(plugin, 1, is_input, &info));
        EXPECT_FALSE(ports->get(plugin, 0, is_input, nullptr));
    }

    const auto* configs = extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    EXPECT_EQ(configs->count(plugin), 1u);
    clap_audio_ports_config config{};
    ASSERT_TRUE(configs->get(plugin, 0, &config));
    EXPECT_EQ(config.id, 0u);
    EXPECT_STREQ(config.name, "Stereo");
    EXPECT_EQ(config.input_port_count, 1u);
    EXPECT_EQ(config.output_port_count, 1u);
    EXPECT_TRUE(config.has_main_input && config.has_main_output);
    EXPECT_EQ(config.main_input_channel_count, 2u);
    EXPECT_STREQ(config.main_output_port_type, "stereo");
    EXPECT_FALSE(configs->get(plugin, 1, &config));
    EXPECT_TRUE(configs->select(plugin, 0));
    EXPECT_FALSE(configs->select(plugin, 1));
}

TEST_F(ClapHost, FixedAnswers) {
    const auto* latency = extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    const auto* tail = extension<clap_plugin_tail>(CLAP_EXT_TAIL);
    const auto* remote = extension<clap_plugin_remote_controls>(CLAP_EXT_REMOTE_CONTROLS);
    const auto* render = extension<clap_plugin_render>(CLAP_EXT_RENDER);
    EXPECT_EQ(latency->get(plugin), 0u);
    EXPECT_EQ(tail->get(plugin), 0u);
    EXPECT_EQ(remote->count(plugin), 0u);
    EXPECT_FALSE(render->has_hard_realtime_requirement(plugin));
    // Before activation the mode is simply accepted. The later change back to realtime happens on
    // an active plug-in, and that one must ask the host for exactly one restart.
    EXPECT_TRUE(render->set(plugin, CLAP_RENDER_OFFLINE));
    EXPECT_EQ(host.restarts, 0);
    activate();
    EXPECT_EQ(latency->get(plugin), 0u);
    EXPECT_EQ(tail->get(plugin), 0u);
    EXPECT_TRUE(render->set(plugin, CLAP_RENDER_REALTIME));
    EXPECT_EQ(host.restarts, 1);
    EXPECT_FALSE(render->set(plugin, 7));
}

TEST_F(ClapHost, ParameterInfo) {
    EXPECT_EQ(params->count(plugin), 3u);
    struct Expected {
        clap_id id;
        const char* name;
        double default_value;
    };
    const Expected expected[] = {{GAIN, "Gain", 0.5}, {CLIP_AMOUNT, "Clip Amount", 1.0}, {SOFTNESS, "Softness", 0.5}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        clap_param_info info;
        // Filling the struct with a nonzero pattern exposes any checked field that get_info leaves
        // unwritten, such as the null cookie or the empty module path.
        std::memset(&info, 0xAB, sizeof(info));
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        EXPECT_EQ(info.id, expected[i].id);
        // 1056 is 1024 + 32, that is CLAP_PARAM_IS_MODULATABLE (1 << 10) with
        // CLAP_PARAM_IS_AUTOMATABLE (1 << 5), and nothing else.
        EXPECT_EQ(info.flags, 1056u);
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_EQ(info.default_value, expected[i].default_value);
        EXPECT_EQ(value(info.id), expected[i].default_value);
    }
    clap_param_info info{};
    EXPECT_FALSE(params->get_info(plugin, 3, &info));
    EXPECT_FALSE(params->get_info(plugin, 0, nullptr));
    double v = 0.0;
    EXPECT_FALSE(params->get_value(plugin, 12345, &v));
    EXPECT_FALSE(params->get_value(plugin, GAIN, nullptr));
    EXPECT_FALSE(params->get_value(nullptr, GAIN, &v));
}

TEST_F(ClapHost, ValueTexts) {
    EXPECT_EQ(text(GAIN, 0.5), "0.00 dB");
    EXPECT_EQ(text(CLIP_AMOUNT, 0.75), "-6.00 dB");
    EXPECT_EQ(text(SOFTNESS, 0.5), "50%");
    // Out-of-range values are clamped, not refused: 7.0 is shown as the text for 1.0. Gain maps 0
    // to 1 linearly onto -24 to 24 dB, so 0.5 is 0 dB.
    EXPECT_EQ(text(GAIN, 7.0), "24.00 dB");

    // Four bytes hold three characters and the terminator, so the text is cut to "-24" and the
    // call still succeeds. With a size of 0 not even a terminator may be written.
    char small[4];
    ASSERT_TRUE(params->value_to_text(plugin, GAIN, 0.0, small, sizeof(small)));
    EXPECT_STREQ(small, "-24");
    char untouched = 'x';
    EXPECT_TRUE(params->value_to_text(plugin, GAIN, 0.0, &untouched, 0));
    EXPECT_EQ(untouched, 'x');
    char buffer[32];
    EXPECT_FALSE(params->value_to_text(plugin, 99, 0.5, buffer, sizeof(buffer)));
    EXPECT_FALSE(params->value_to_text(plugin, GAIN, 0.5, nullptr, 32));
    EXPECT_FALSE(params->value_to_text(plugin, GAIN, NAN, buffer, sizeof(buffer)));

    struct Case {
        clap_id id;
        const char* text;
        bool ok;
        double value;
    };
    // "12 dB" gives (12 + 24) / 48 = 0.75, a bare "0.5" for softness means half a percent, and
    // "-30" clamps to the bottom. The literal "\xff" "1" is split because a hex escape would
    // otherwise swallow the digit; it and "1\xc3" are not valid UTF-8.
    const Case cases[] = {{GAIN, "12 dB", true, 0.75},      {GAIN, "abc", false, 0},  {GAIN, "12dB", false, 0},
                          {SOFTNESS, "25 %", true, 0.25},   {SOFTNESS, "0.5", true, 0.005},
                          {CLIP_AMOUNT, "-30", true, 0.0},  {99, "1", false, 0},     {GAIN, "\xff" "1", false, 0},
                          {GAIN, "1\xc3", false, 0},        {GAIN, "nan", false, 0}};
    for (const auto& c : cases) {
        double v = -1.0;
        EXPECT_EQ(params->text_to_value(plugin, c.id, c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-6) << c.text;
        } else {
            // On failure the output must be left as it was, which the -1 shows.
            EXPECT_EQ(v, -1.0) << c.text;
        }
    }
    double v = 0.0;
    EXPECT_FALSE(params->text_to_value(plugin, GAIN, nullptr, &v));
    EXPECT_FALSE(params->text_to_value(plugin, GAIN, "1", nullptr));
    EXPECT_EQ(value(GAIN), 0.5);  // conversions set nothing
}

TEST_F(ClapHost, ProcessBeforeActivationFails) {
    StereoBuffers buffers(64, 0.5f);
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_ERROR);
    EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_FALSE(plugin->activate(plugin, 0.0, 1, 512));
    EXPECT_FALSE(plugin->activate(plugin, NAN, 1, 512));
}

TEST_F(ClapHost, ProcessesDefaultsInPlaceAndOutOfPlace) {
    activate();
    StereoBuffers buffers(32, 2.0f);
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // With gain and clip amount at 0 dB and softness 0.5, the result equals an even mix of hard
    // clip and tanh: for input 2.0, (1 + 0.96403) / 2 = 0.98201.
    EXPECT_NEAR(buffers.out_left[0], 0.98201f, 1e-5f);
    EXPECT_NEAR(buffers.out_right[31], 0.98201f, 1e-5f);
    EXPECT_EQ(buffers.in_left[0], 2.0f);

    buffers.output.data32 = buffers.inputs;  // the host processes in place
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_NEAR(buffers.in_left[5], 0.98201f, 1e-5f);

    StereoBuffers no_input(16, 1.0f);
    no_input.process.audio_inputs_count = 0;
    // The 5.0 makes sure the zero is really written: with no input port the plug-in must output
    // silence, not leave old samples behind.
    no_input.out_left.assign(16, 5.0f);
    EXPECT_EQ(plugin->process(plugin, &no_input.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(no_input.out_left[3], 0.0f);
}

// The ramp of a change starts at the event's own frame, even when that event
// is the block's first; frames before it keep the old value.
TEST_F(ClapHost, EventsSplitTheBlockAtTheirFrames) {
    activate();
    make_transparent();
    for (const std::uint32_t event_time : {0u, 100u}) {
        SCOPED_TRACE(event_time);
        // The second pass starts with the gain of 0.75 left by the first, so it is set back and
        // 1024 frames are run to finish that ramp before measuring.
        InputEvents reset;
        reset.param_value(0, GAIN, 0.5);
        flush(reset);
        StereoBuffers settle(1024, 0.1f);
        plugin->process(plugin, &settle.process);

        StereoBuffers buffers(256, 0.1f);
        InputEvents events;
        events.gesture(0, GAIN, true);
        events.param_value(event_time, GAIN, 0.75);
        buffers.process.in_events = events.list();
        plugin->process(plugin, &buffers.process);
        for (std::uint32_t i = 0; i < event_time; ++i) ASSERT_EQ(buffers.out_left[i], 0.1f) << i;
        // Gain 0.75 is 12 dB, and over 480 frames that is 0.025 dB a frame. The event's own frame
        // already has the first step, and the frame 99 later has the hundredth, 2.5 dB.
        EXPECT_NEAR(buffers.out_left[event_time], 0.1f * gain_factor(0.025f), 1e-7f);
        EXPECT_NEAR(buffers.out_right[event_time + 99], 0.1f * gain_factor(2.5f), 1e-6f);
        EXPECT_EQ(value(GAIN), 0.75);
    }
}

TEST_F(ClapHost, LateEventsLandOnTheLastFrameAndLaterEventsWin) {
    activate();
    make_transparent();
    StereoBuffers buffers(64, 0.1f);
    InputEvents events;
    events.param_value(10, CLIP_AMOUNT, 0.5);
    events.param_value(10, CLIP_AMOUNT, 0.25);
    // Time 5000 is outside the 64-frame block, so the change is applied at frame 63. That frame
    // has the first step of a ramp to 24 dB, 24 / 480 = 0.05 dB.
    events.param_value(5000, GAIN, 1.0);
    buffers.process.in_events = events.list();
    plugin->process(plugin, &buffers.process);
    EXPECT_EQ(value(CLIP_AMOUNT), 0.25);
    EXPECT_EQ(value(GAIN), 1.0);
    for (std::uint32_t i = 0; i < 63; ++i) ASSERT_EQ(buffers.out_left[i], 0.1f) << i;  // threshold still far above
    EXPECT_NEAR(buffers.out_left[63], 0.1f * gain_factor(0.05f), 1e-6f);
}

TEST_F(ClapHost, UnknownAndMalformedEventsAreIgnored) {
    activate();
    StereoBuffers buffers(64, 0.5f);
    InputEvents events;
    clap_event_param_value foreign{};
    // A known event type in event space 7: the type number counts only within the core space, so
    // this must not set the gain.
    foreign.header = {sizeof(foreign), 3, 7, CLAP_EVENT_PARAM_VALUE, 0};
    foreign.param_id = GAIN;
    foreign.value = 1.0;
    events.raw(foreign.header, sizeof(foreign));
    // This header claims to be a parameter value but its size covers the header alone, so there is
    // no id or value to read.
    clap_event_header truncated{sizeof(clap_event_header), 4, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    events.raw(truncated, sizeof(truncated));
    clap_event_header unknown{sizeof(clap_event_header), 5, CLAP_CORE_EVENT_SPACE_ID, 42, 0};
    events.raw(unknown, sizeof(unknown));
    events.param_value(6, 12345, 1.0);
    buffers.process.in_events = events.list();
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(value(GAIN), 0.5);
    // The even mix again, now below the threshold: (0.5 + 0.46212) / 2 = 0.48106, which holds only
    // if the gain stayed at 0 dB.
    EXPECT_NEAR(buffers.out_left[63], 0.48106f, 1e-5f);
}

TEST_F(ClapHost, FlushBeforeActivationSetsWithoutRamp) {
    make_transparent();
    InputEvents events;
    events.param_value(0, GAIN, 0.75);
    flush(events);
    EXPECT_EQ(value(GAIN), 0.75);
    activate();
    StereoBuffers buffers(8, 0.1f);
    plugin->process(plugin, &buffers.process);
    // The very first frame has the full 12 dB, about 0.398, so a value set before activation
    // leaves no ramp to play.
    EXPECT_EQ(buffers.out_left[0], 0.1f * gain_factor(12.0f));
}

TEST_F(ClapHost, ModulationMovesTheEffectiveValue) {
    activate();
    InputEvents events;
    events.param_value(0, GAIN, 0.75);
    events.param_mod(0, GAIN, 0.25);
    flush(events);
    // get_value includes modulation: 0.75 + 0.25 = 1.0. A new amount replaces the old one, so
    // modulating by 0 returns to 0.75.
    EXPECT_EQ(value(GAIN), 1.0);
    InputEvents undo;
    undo.param_mod(0, GAIN, 0.0);
    flush(undo);
    EXPECT_EQ(value(GAIN), 0.75);
}

TEST_F(ClapHost, DefaultStateIsByteExact) {
    const std::string saved = save();
    const std::string json =
        R"({"version":"0.0.2","params":{"clip_amount":{"f32":0.0},"gain":{"f32":0.0},"softness":{"f32":0.5}},)"
        R"("fields":{"editor-state":"{\"size\":{\"width\":260.0,\"height\":360.0}}"}})";
    ASSERT_EQ(json.size(), 172u);
    ASSERT_EQ(saved.size(), 180u);
    // The document length, 172 = 0xAC, comes first as eight little-endian bytes. The explicit
    // count of 8 is needed because the literal contains NULs.
    EXPECT_EQ(saved.substr(0, 8), std::string("\xAC\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(saved.substr(8), json);
}

TEST_F(ClapHost, StateRoundTripsInOneBytePieces) {
    InputEvents events;
    events.param_value(0, GAIN, 0.375);
    events.param_value(0, SOFTNESS, 0.2);
    flush(events);
    const std::string saved = save();
    EXPECT_NE(saved.find(R"("gain":{"f32":-6.0})"), std::string::npos);

    TestHost other_host;
    const clap_plugin* other = factory().create_plugin(&factory(), &other_host.host, PLUGIN_ID);
    ASSERT_TRUE(other->init(other));
    InputStream in(saved, 1);
    // The state and params tables came from the first plug-in; the instance argument alone decides
    // which one is loaded and read.
    EXPECT_TRUE(state->load(other, &in.stream));
    double v = 0.0;
    params->get_value(other, GAIN, &v);
    EXPECT_EQ(v, 0.375);
    params->get_value(other, SOFTNESS, &v);
    // Values are stored as 32-bit floats, so 0.2 comes back rounded and is compared as a float.
    // 0.375 is exact, because its stored -6 dB is.
    EXPECT_FLOAT_EQ(static_cast<float>(v), 0.2f);
    EXPECT_EQ(other_host.rescans, 1);
    other->destroy(other);
}

TEST_F(ClapHost, BrokenStreamsFailAndChangeNothing) {
    InputEvents events;
    events.param_value(0, GAIN, 0.25);
    flush(events);
    const std::string good = save();
    std::string json = good.substr(8);
    auto prefixed = [](std::uint64_t length, const std::string& body) {
        std::string bytes(8, '\0');
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return bytes + body;
    };
    std::string other_gain = json;
    // Gain 0.25 is saved as -12 dB. Turning it into 12.0 makes a document with a different gain,
    // and the length one too small cuts off its closing brace. A loader that applied values while
    // parsing would move the gain off 0.25.
    other_gain.replace(other_gain.find("-12.0"), 5, "12.0");
    const std::string cases[] = {
        "",
        std::string("\x05\0\0", 3),
        prefixed(json.size() + 1, json),
        prefixed(UINT64_MAX, json),
        prefixed(std::uint64_t{1} << 62, json),
        prefixed(0, ""),
        prefixed(5, "hello"),
        prefixed(2, "[]"),
        prefixed(other_gain.size() - 1, other_gain),
    };
    for (const auto& bytes : cases) {
        InputStream in(bytes);
        EXPECT_FALSE(state->load(plugin, &in.stream)) << bytes.size();
    }
    EXPECT_EQ(value(GAIN), 0.25);
    EXPECT_EQ(host.rescans, 0);
    EXPECT_FALSE(state->load(plugin, nullptr));
    clap_istream no_read{nullptr, nullptr};
    EXPECT_FALSE(state->load(plugin, &no_read));
    clap_ostream no_write{nullptr, nullptr};
    EXPECT_FALSE(state->save(plugin, &no_write));
    OutputStream refusing;
    refusing.refuse = true;
    EXPECT_FALSE(state->save(plugin, &refusing.stream));

    InputStream trailing(prefixed(json.size(), json) + "garbage");
    EXPECT_TRUE(state->load(plugin, &trailing.stream));  // bytes after the document are not read
}

TEST_F(ClapHost, LoadWhileActiveTakesEffectWithoutRamp) {
    activate();
    make_transparent();
    InputEvents events;
    events.param_value(0, GAIN, 0.75);
    flush(events);
    // The save must contain the new gain although no block has run since the flush. The gain is
    // then set back and its ramp finished, so that the load below starts from a steady 0 dB.
    const std::string loud = save();
    InputEvents back;
    back.param_value(0, GAIN, 0.5);
    flush(back);
    StereoBuffers settle(1024, 0.1f);
    plugin->process(plugin, &settle.process);

    InputStream in(loud);
    ASSERT_TRUE(state->load(plugin, &in.stream));
    StereoBuffers buffers(8, 0.1f);
    plugin->process(plugin, &buffers.process);
    // A flush on an active plug-in would give only the first ramp step here, 0.025 dB. The exact
    // 12 dB on frame 0 shows that a load skips the ramp.
    EXPECT_EQ(buffers.out_left[0], 0.1f * gain_factor(12.0f));
}

}  // namespace
