// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The LV2 plug-in as an LV2 host loads it: lilv finds the built bundle by its
// URI and instantiates the module; blocks run through the ports, apart and in
// place, and must equal the core's own processing bit for bit, control changes
// included (each ramps from its block's first frame). The state goes through
// the state interface with URID map and unmap, directly and through lilv's
// state snapshots; broken documents are refused. lv2apply renders a file
// through a private copy of the bundle, as if installed.
#include "host/saved_state.h"
#include "lib/clipper_plugin.h"
#include "lib/plugin_identity.h"
#include "lv2_urid_map.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the same blocks through a lilv instance and through a core driven directly, compares the
// results, then exercises the state interface and an external lv2apply process. Instance owns the
// port buffers and Reference owns a core; both carry ramp state from block to block, so a
// comparison has to feed them the same blocks in the same order. Instances come from one static
// World, which the fixture checks before a test body starts. State tests hand a StateCall to the
// plug-in as an opaque handle and share the fixture's URID map with it. Where they set ports, they
// run a block before saving.
constexpr float SAMPLE_RATE = 48000.0f;
// Capacity of each channel buffer in Instance. Instance::run copies into the buffers without
// resizing them, so the addresses given to the ports stay valid and a longer block would overrun
// them.
constexpr std::uint32_t MAX_FRAMES = 512;
constexpr char STATE_KEY[] = "https://vontair.com/plugins/tarnwick#state";
// A slot indexes Controls and the core's parameter list, and port 4 + slot, so the order must
// agree in all three places.
constexpr std::size_t GAIN = 0, CLIP_AMOUNT = 1, SOFTNESS = 2;  // control slots, ports 4 … 6
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

using Controls = std::array<float, 3>;  // port values: dB, dB, %
using Stereo = std::array<std::vector<float>, 2>;

// Two detuned sines per channel that swing past full scale, starting at
// their peak so a ramp in the first frames would show.
Stereo test_signal(std::size_t frames) {
    Stereo signal{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        // Time is kept in double so that the phase stays accurate; only the finished sum is
        // narrowed to float.
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        for (std::size_t c = 0; c < 2; ++c) {
            // Each channel has its own pitch, 220 Hz and 440 Hz, so swapped channels would not
            // compare equal.
            const double f = 220.0 * static_cast<double>(c + 1);
            // At frame 0 both cosines are 1, so each channel begins at 0.8 * 2 = 1.6.
            signal[c][i] = 0.8f * static_cast<float>(std::cos(2 * std::numbers::pi * f * t) +
                                                     std::cos(2 * std::numbers::pi * f * 1.51 * t));
        }
    }
    return signal;
}

// Copies the frames from start up to, but not including, start + frames. The range must lie within
// the signal; zero frames give two empty channels.
Stereo slice(const Stereo& signal, std::size_t start, std::size_t frames) {
    Stereo part;
    for (std::size_t c = 0; c < 2; ++c)
        part[c].assign(signal[c].begin() + static_cast<std::ptrdiff_t>(start),
                       signal[c].begin() + static_cast<std::ptrdiff_t>(start + frames));
    return part;
}

// The core as the plug-in drives it: plain values (softness 0 … 1) set before
// activation, later changes retargeting the ramps.
class Reference {
public:
    explicit Reference(const std::array<float, 3>& plain) {
        for (std::size_t slot = 0; slot < 3; ++slot) param(slot).set_plain(plain[slot]);
        // Activation comes after the values, so the core starts on them instead of ramping towards
        // them.
        plugin_.params()->activate(SAMPLE_RATE);
    }
    FloatParameter& param(std::size_t slot) { return *plugin_.params()->param_list()[slot].param; }
    // Takes the block by value because the core overwrites its buffers: the caller's block stays
    // as it was and can be compared or run again elsewhere.
    Stereo run(Stereo block) {
        float* channels[] = {block[0].data(), block[1].data()};
        plugin_.process(channels, 2, static_cast<std::uint32_t>(block[0].size()));
        return block;
    }

private:
    ClipperPlugin plugin_;
};

// The process-wide lilv world, holding just the built bundle. The module
// stays loaded for the whole program, as in a host: lilv would unload it with
// each last instance, and every unload leaves the sanitizers' per-module data
// behind as leaks.
struct World {
    World() : world(lilv_world_new()) {
        (void)dlopen(TARNWICK_LV2_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);
        // lilv expects a bundle URI to end in a slash, as it names a directory.
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, TARNWICK_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        // The temporary string ends with a null and lives until the call returns; the node keeps
        // its own copy.
        LilvNode* uri = lilv_new_uri(world, std::string(LV2_PLUGIN_URI).c_str());
        // The plug-in belongs to the world and is not freed separately. It is null when the bundle
        // does not list this URI, which SetUp checks.
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    ~World() { lilv_world_free(world); }
    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
};

// Built on the first call, which SetUp makes, and destroyed at program exit, after the instances
// local to the tests are gone.
World& world() {
    static World instance;
    return instance;
}

// One instance and the buffers its ports are connected to.
class Instance {
public:
    // When instantiation fails, the instance stays null and no buffer or port is set up, so a test
    // has to check valid() before using it.
    Instance(const LV2_Feature* const* features, bool in_place = false) : in_place_(in_place) {
        instance_ = lilv_plugin_instantiate(world().plugin, SAMPLE_RATE, features);
        if (!instance_) return;
        // Ports 0 and 1 are the inputs, 2 and 3 the outputs. The buffers get their final size
        // before their addresses are handed out.
        for (std::size_t c = 0; c < 2; ++c) {
            inputs_[c].resize(MAX_FRAMES);
            outputs_[c].resize(MAX_FRAMES);
            // In place, the output port gets the input's own buffer, so the plug-in overwrites the
            // samples it reads.
            float* out = in_place ? inputs_[c].data() : outputs_[c].data();
            lilv_instance_connect_port(instance_, static_cast<std::uint32_t>(c), inputs_[c].data());
            lilv_instance_connect_port(instance_, static_cast<std::uint32_t>(2 + c), out);
        }
        // The control ports point straight into controls, so a value written there between two
        // runs reaches the plug-in without connecting again.
        for (std::size_t slot = 0; slot < 3; ++slot)
            lilv_instance_connect_port(instance_, static_cast<std::uint32_t>(4 + slot), &controls[slot]);
    }
    ~Instance() {
        if (!instance_) return;
        // LV2 pairs deactivate with an earlier activate, so an instance that was never activated
        // is only freed.
        if (active_) lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    // The ports hold addresses inside this object and the destructor frees the lilv instance: a
    // copy would share the first object's buffers and free the instance twice.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    [[nodiscard]] bool valid() const { return instance_ != nullptr; }
    [[nodiscard]] LilvInstance* lilv() const { return instance_; }
    // Kept apart from construction so that a test can set controls first, or run without
    // activating at all.
    void activate() {
        lilv_instance_activate(instance_);
        active_ = true;
    }

    // Runs one block (at most MAX_FRAMES) and returns what the output ports hold.
    Stereo run(const Stereo& block) {
        const std::size_t frames = block[0].size();
        // The inputs are filled anew for each block, because an in-place run has left its output
        // there.
        for (std::size_t c = 0; c < 2; ++c) std::copy(block[c].begin(), block[c].end(), inputs_[c].begin());
        lilv_instance_run(instance_, static_cast<std::uint32_t>(frames));
        const Stereo& out = in_place_ ? inputs_ : outputs_;
        // Returns a copy, so a later run cannot change a result a test still holds.
        return slice(out, 0, frames);
    }

    // The interface's functions take the plug-in's own handle, so callers pass
    // lilv_instance_get_handle along with it, not the lilv instance.
    [[nodiscard]] const LV2_State_Interface* state() const {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    }

    // Softness is in percent here: 50 on the port corresponds to the plain value 0.5 given to
    // Reference.
    Controls controls{0.0f, 0.0f, 50.0f};

private:
    LilvInstance* instance_ = nullptr;
    bool in_place_;
    bool active_ = false;
    Stereo inputs_;
    Stereo outputs_;
};

class Lv2Host : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the plug-in
    // pointer unchecked.
    void SetUp() override { ASSERT_NE(world().plugin, nullptr) << "the bundle does not describe the plug-in"; }

    // Activated with these port values and one block run, so the plug-in has taken them.
    static void start(Instance& lv2, const Controls& ports) {
        // Fatal assertions compile only in functions that return void, which is why this helper
        // returns nothing.
        ASSERT_TRUE(lv2.valid());
        lv2.controls = ports;
        lv2.activate();
        lv2.run(test_signal(64));
    }

    // Each test gets a new map. It is shared by the test's instances and the state callbacks, so a
    // URID means the same URI to all of them.
    UridMap urids_;
};

// The port blocks and the core's blocks, compared block by block.
void expect_same_blocks(Instance& lv2, Reference& core, const Stereo& signal, const std::vector<std::size_t>& sizes) {
    std::size_t start = 0;
    for (const std::size_t frames : sizes) {
        SCOPED_TRACE("block at frame " + std::to_string(start));
        const Stereo block = slice(signal, start, frames);
        // The vectors are compared with == on each float, without a tolerance, so a NaN on either
        // side fails. Both sides run every block, which keeps their ramps in step.
        EXPECT_EQ(lv2.run(block), core.run(block));
        start += frames;
    }
}

TEST_F(Lv2Host, MatchesTheCoreBitForBitApartAndInPlace) {
    struct Case {
        const char* name;
        Controls ports;
        std::array<float, 3> plain;
        bool in_place;
    };
    // Ports and plain values differ only in the softness unit, for example 37 percent against
    // 0.37.
    const Case cases[] = {
        {"defaults", {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.5f}, false},
        {"defaults in place", {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.5f}, true},
        {"driven into a hard clip", {24.0f, -24.0f, 0.0f}, {24.0f, -24.0f, 0.0f}, false},
        {"soft clip in place", {6.5f, -6.0f, 100.0f}, {6.5f, -6.0f, 1.0f}, true},
        {"in between", {-3.25f, -1.5f, 37.0f}, {-3.25f, -1.5f, 0.37f}, true},
    };
    const Stereo signal = test_signal(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance lv2(urids_.features, c.in_place);
        ASSERT_TRUE(lv2.valid());
        // Set before activation, as Reference sets its own values, so the first block must already
        // start on them.
        lv2.controls = c.ports;
        lv2.activate();
        Reference core(c.plain);
        // The sizes cover a single frame, the full buffer, an odd length and an empty block, after
        // which the last 100 frames must carry on unchanged. Together they use 1522 of the 4096
        // frames.
        expect_same_blocks(lv2, core, signal, {1, 64, 512, 333, 512, 0, 100});
    }
}

// A port value that differs from the previous block's ramps from the block's
// first frame; out-of-range values clamp, NaN is ignored.
TEST_F(Lv2Host, AControlChangeRampsFromItsBlocksFirstFrame) {
    struct Case {
        const char* name;
        std::size_t slot;
        float port;
        std::optional<float> plain;  // nothing: the value stays
    };
    // The plain column holds the value after clamping and unit conversion: 100 dB of gain becomes
    // 24, and 5 percent softness becomes 0.05.
    const Case cases[] = {
        {"gain up", GAIN, 9.0f, 9.0f},
        {"clip amount down", CLIP_AMOUNT, -12.0f, -12.0f},
        {"softness in percent", SOFTNESS, 5.0f, 0.05f},
        {"gain past its maximum", GAIN, 100.0f, 24.0f},
        {"clip amount at minus infinity", CLIP_AMOUNT, -INFINITE, -24.0f},
        {"softness at infinity", SOFTNESS, INFINITE, 1.0f},
        {"gain NaN", GAIN, NAN_VALUE, std::nullopt},
    };
    // Six blocks of 256: two before the change, one with it and three after it.
    const Stereo signal = test_signal(256 * 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance lv2(urids_.features);
        ASSERT_TRUE(lv2.valid());
        lv2.activate();
        Reference core({0.0f, 0.0f, 0.5f});
        // A core that takes the new value at once. Without it, the comparison with core would also
        // pass if neither side ramped.
        Reference jump({0.0f, 0.0f, 0.5f});
        expect_same_blocks(lv2, core, signal, {256, 256});
        lv2.controls[c.slot] = c.port;
        // For NaN neither core is touched, so the plug-in has to go on exactly as if the port had
        // kept its old value.
        if (c.plain) {
            core.param(c.slot).set_plain(*c.plain);
            jump.param(c.slot).restore_plain(*c.plain);  // without a ramp
        }
        const Stereo changed = slice(signal, 512, 256);
        // The result is kept because it is compared twice, while the plug-in may process this
        // block only once.
        const Stereo out = lv2.run(changed);
        EXPECT_EQ(out, core.run(changed));
        if (c.plain) {
            EXPECT_NE(out, jump.run(changed)) << "took the new value at once";
        }
        // The same port value again: the ramp goes on rather than restarting.
        expect_same_blocks(lv2, core, slice(signal, 768, 768), {256, 256, 256});
    }
}

TEST_F(Lv2Host, RunsSilentBeforeActivationAndWithoutUridMap) {
    Instance inactive(urids_.features);
    ASSERT_TRUE(inactive.valid());
    // Vectors built from a size alone hold zeros, so silence is expected even though the input
    // starts at 1.6.
    EXPECT_EQ(inactive.run(test_signal(64)), (Stereo{std::vector<float>(64), std::vector<float>(64)}));

    // A feature list is an array ended by a null pointer; this one offers nothing.
    const LV2_Feature* none[] = {nullptr};
    Instance unmapped(none);
    ASSERT_TRUE(unmapped.valid()) << "urid:map is optional";
    unmapped.activate();
    Reference core({0.0f, 0.0f, 0.5f});
    expect_same_blocks(unmapped, core, test_signal(512), {512});
    // Stands in for the host's store function and fails the test if it is called: save has to
    // report the lacking feature before it stores anything.
    const auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
        ADD_FAILURE() << "stored without a way to name the key";
        return LV2_STATE_SUCCESS;
    };
    EXPECT_EQ(unmapped.state()->save(lilv_instance_get_handle(unmapped.lilv()), store, nullptr, 0, nullptr),
              LV2_STATE_ERR_NO_FEATURE);
}

// --- State -------------------------------------------------------------------

// One stored property, as a host's store function received it.
struct Stored {
    // Key and type are kept as URIs rather than URIDs, so they compare directly with the constants
    // of the LV2 headers.
    std::string key;
    std::string type;
    // A string with its own length, so zero bytes, including a closing one, are kept and compared.
    std::string bytes;
    std::uint32_t flags = 0;
};

// What the opaque state handle points to. A save appends to stored and a restore reads
// to_retrieve. The map is borrowed and must be the one the instance received, or the URIDs would
// name other URIs.
struct StateCall {
    UridMap* urids;
    std::vector<Stored> stored;
    std::optional<Stored> to_retrieve;
};

LV2_State_Status store_property(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                uint32_t flags) {
    auto& call = *static_cast<StateCall*>(handle);
    // The value is copied here, since the plug-in's pointer need only be valid during the call.
    call.stored.push_back(
        {call.urids->unmap(key), call.urids->unmap(type), std::string(static_cast<const char*>(value), size), flags});
    return LV2_STATE_SUCCESS;
}

// Answers for one key only. Without a property, or for another key, it returns null and leaves
// size, type and flags unwritten.
const void* retrieve_property(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto& call = *static_cast<StateCall*>(handle);
    if (!call.to_retrieve || call.urids->unmap(key) != call.to_retrieve->key) return nullptr;
    *size = call.to_retrieve->bytes.size();
    *type = call.urids->map(call.to_retrieve->type.c_str());
    *flags = call.to_retrieve->flags;
    // Points into the StateCall, which outlives the plug-in's restore call.
    return call.to_retrieve->bytes.data();
}

class Lv2State : public Lv2Host {
protected:
    // The properties the instance stores.
    std::vector<Stored> save(Instance& instance) {
        StateCall call{&urids_, {}, {}};
        // No features come with this call, so the plug-in has to name its key through the map it
        // was given at instantiation.
        EXPECT_EQ(instance.state()->save(lilv_instance_get_handle(instance.lilv()), store_property, &call,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr),
                  LV2_STATE_SUCCESS);
        return call.stored;
    }
    // The JSON document the instance saves.
    std::string saved_document(Instance& instance) {
        const auto stored = save(instance);
        // Anything but exactly one non-empty property gives an empty string, which cannot equal an
        // expected document.
        if (stored.size() != 1 || stored[0].bytes.empty()) return {};
        // Drops the last byte, the string's closing null, so the rest compares with plain JSON
        // text.
        return stored[0].bytes.substr(0, stored[0].bytes.size() - 1);
    }
    // An empty property makes retrieve_property return null, as a host without saved state would.
    LV2_State_Status restore(Instance& instance, std::optional<Stored> property) {
        StateCall call{&urids_, {}, std::move(property)};
        return instance.state()->restore(lilv_instance_get_handle(instance.lilv()), retrieve_property, &call, 0,
                                         nullptr);
    }
    // The size of an LV2 string counts its closing null, so a document of n characters is stored
    // as n + 1 bytes.
    static Stored document(const std::string& json) { return {STATE_KEY, LV2_ATOM__String, json + '\0', 0}; }

    // The document CLAP and VST3 save for these plain values and editor size.
    static std::string expected_document(const std::array<float, 3>& plain, EditorSize size = DEFAULT_EDITOR_SIZE) {
        ClipperParams params;
        const auto list = params.param_list();
        for (std::size_t slot = 0; slot < 3; ++slot) list[slot].param->set_plain(plain[slot]);
        params.editor_state->set_size(size);
        // value() throws when no document could be written, so the test fails here rather than
        // comparing with an empty one.
        return write_state_json(capture_state(ParamRegistry(params), params)).value();
    }
};

TEST_F(Lv2State, SavesTheSameDocumentAsClapAndVst3AsAString) {
    Instance lv2(urids_.features);
    start(lv2, {6.0f, -3.0f, 25.0f});
    const auto stored = save(lv2);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].key, STATE_KEY);
    EXPECT_EQ(stored[0].type, LV2_ATOM__String);
    EXPECT_EQ(stored[0].flags, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // The port's 25 percent has to appear as 0.25 in the document, and the closing null counts as
    // part of the value.
    EXPECT_EQ(stored[0].bytes, expected_document({6.0f, -3.0f, 0.25f}) + '\0');
}

TEST_F(Lv2State, ARestoreTakesOnlyTheEditorSize) {
    Instance lv2(urids_.features);
    start(lv2, {0.0f, 0.0f, 50.0f});
    // All three parameters in this document differ from the ports, so taking over any one of them
    // would show in the next save.
    ASSERT_EQ(restore(lv2, document(expected_document({12.0f, -9.0f, 0.1f}, {300.0f, 400.0f}))), LV2_STATE_SUCCESS);
    // The ports, which the host restores, still hold the parameters.
    EXPECT_EQ(saved_document(lv2), expected_document({0.0f, 0.0f, 0.5f}, {300.0f, 400.0f}));
}

TEST_F(Lv2State, RefusesBrokenDocumentsAndChangesNothing) {
    // Its parameters equal the port defaults, so an instance that restores it and leaves its ports
    // alone saves the same text again.
    const std::string good = expected_document({0.0f, 0.0f, 0.5f}, {400.0f, 500.0f});
    struct Case {
        const char* name;
        std::optional<Stored> property;
        LV2_State_Status status;
    };
    // The chunk case carries the good document, so its type alone must cause the refusal. The case
    // that is not JSON gives its length explicitly because a zero byte inside would otherwise end
    // the string early.
    const Case cases[] = {
        {"no property", std::nullopt, LV2_STATE_ERR_NO_PROPERTY},
        {"not a string", Stored{STATE_KEY, LV2_ATOM__Chunk, good, 0}, LV2_STATE_ERR_BAD_TYPE},
        {"empty", document(""), LV2_STATE_ERR_UNKNOWN},
        {"cut short", document(good.substr(0, good.size() / 2)), LV2_STATE_ERR_UNKNOWN},
        {"something after the document", document(good + "{}"), LV2_STATE_ERR_UNKNOWN},
        {"a number for params", document(R"({"params":1,"fields":{}})"), LV2_STATE_ERR_UNKNOWN},
        {"a value of no kind", document(R"({"params":{"gain":{"f64":1.0}},"fields":{}})"), LV2_STATE_ERR_UNKNOWN},
        {"not JSON at all", Stored{STATE_KEY, LV2_ATOM__String, std::string("\xff\xfe\0x", 4), 0},
         LV2_STATE_ERR_UNKNOWN},
        // Readable as a whole: the unreadable size alone is passed over.
        {"an unreadable editor size", document(R"({"params":{},"fields":{"editor-state":"{\"size\":7}"}})"),
         LV2_STATE_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance lv2(urids_.features);
        ASSERT_TRUE(lv2.valid());
        lv2.activate();
        // Restoring the good document first gives the instance a state that a refused one could
        // damage.
        ASSERT_EQ(restore(lv2, document(good)), LV2_STATE_SUCCESS);
        EXPECT_EQ(restore(lv2, c.property), c.status);
        // Checked for each case, including the one that succeeds: the size stays at 400 by 500.
        EXPECT_EQ(saved_document(lv2), good);
    }
}

// lilv's snapshots: ports and properties out of one instance, through text
// with mapped and unmapped URIDs, into another.
TEST_F(Lv2State, RoundTripsThroughLilvStateText) {
    Instance source(urids_.features);
    start(source, {3.0f, -2.0f, 75.0f});
    // The ports hold 3, -2 and 75 while this document holds other parameters, so port values and
    // the stored size can be told apart after the trip.
    ASSERT_EQ(restore(source, document(expected_document({0.0f, 0.0f, 0.5f}, {320.0f, 420.0f}))), LV2_STATE_SUCCESS);

    struct PortAccess {
        Instance* instance;
        UridMap* urids;
        std::uint32_t float_type;
    };
    // The float type is mapped once and used for both directions, so the two callbacks agree on
    // its URID.
    PortAccess from{&source, &urids_, urids_.map(LV2_ATOM__Float)};
    // Captures nothing, so it converts to the plain function pointer lilv takes; what it needs
    // comes through data.
    const auto get_port = [](const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
        auto& access = *static_cast<PortAccess*>(data);
        const std::string name(symbol);
        const std::size_t slot = name == "gain" ? GAIN : name == "clip_amount" ? CLIP_AMOUNT : SOFTNESS;
        *size = sizeof(float);
        *type = access.float_type;
        return &access.instance->controls[slot];
    };
    // The four null arguments are directories for files belonging to a state; this one has none.
    LilvState* saved = lilv_state_new_from_instance(world().plugin, source.lilv(), &urids_.map_data, nullptr, nullptr,
                                                    nullptr, nullptr, get_port, &from,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, urids_.features);
    ASSERT_NE(saved, nullptr);
    char* text = lilv_state_to_string(world().world, &urids_.map_data, &urids_.unmap_data, saved,
                                      "urn:tarnwick:test-state", nullptr);
    // Freed before loading, so the target can get its values only from the text.
    lilv_state_free(saved);
    ASSERT_NE(text, nullptr);
    LilvState* loaded = lilv_state_new_from_string(world().world, &urids_.map_data, text);
    lilv_free(text);
    ASSERT_NE(loaded, nullptr);

    Instance target(urids_.features);
    ASSERT_TRUE(target.valid());
    target.activate();
    PortAccess to{&target, &urids_, from.float_type};
    const auto set_port = [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
        auto& access = *static_cast<PortAccess*>(data);
        // A failed assertion returns from this callback alone and leaves the control as it was.
        ASSERT_EQ(size, sizeof(float));
        ASSERT_EQ(type, access.float_type);
        const std::string name(symbol);
        const std::size_t slot = name == "gain" ? GAIN : name == "clip_amount" ? CLIP_AMOUNT : SOFTNESS;
        access.instance->controls[slot] = *static_cast<const float*>(value);
    };
    // Hands port values to set_port and lets the plug-in retrieve its stored property, so both
    // parts of the state arrive in this call.
    lilv_state_restore(loaded, target.lilv(), set_port, &to, 0, urids_.features);
    lilv_state_free(loaded);
    EXPECT_EQ(target.controls, (Controls{3.0f, -2.0f, 75.0f}));
    // The restored ports are only memory until a block runs; the plug-in has to take them before
    // the save below.
    target.run(test_signal(64));
    EXPECT_EQ(saved_document(target), expected_document({3.0f, -2.0f, 0.75f}, {320.0f, 420.0f}));
}

// --- lv2apply ------------------------------------------------------------------

std::vector<float> read_interleaved(const fs::path& path, SF_INFO& info) {
    // libsndfile expects the format field to be zero when it opens a file for reading, so callers
    // pass a zeroed info.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    // Counts in frames, not samples: 2400 stereo frames fill 4800 floats.
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST_F(Lv2Host, Lv2applyRendersAFileThroughTheInstalledBundle) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "lv2apply cannot load a module built with AddressSanitizer";
#endif
    // Not const, because mkdtemp writes the name it chose over the X characters.
    std::string name = (fs::temp_directory_path() / "tarnwick-lv2apply-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    const fs::path dir(name);
    const fs::path lv2_path = dir / "lv2";
    fs::create_directories(lv2_path);
    // The bundle gets a directory of its own, which becomes the whole LV2_PATH, so no other
    // installed copy can be picked up.
    fs::copy(TARNWICK_LV2_BUNDLE, lv2_path / "tarnwick.lv2", fs::copy_options::recursive);

    constexpr std::size_t FRAMES = 2400;
    const Stereo signal = test_signal(FRAMES);
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < FRAMES; ++i) interleaved.insert(interleaved.end(), {signal[0][i], signal[1][i]});
    SF_INFO info{};
    info.samplerate = static_cast<int>(SAMPLE_RATE);
    info.channels = 2;
    // Float samples go through the file without rounding or clipping, which the exact comparison
    // needs for peaks of 1.6.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open((dir / "in.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_float(file, interleaved.data(), FRAMES);
    // Closing completes the file before the other process reads it.
    sf_close(file);

    // The change of directory lets the file names below stay relative, and LV2_PATH is set for
    // this one command only.
    std::string command = "cd '" + dir.string() + "' && LV2_PATH='" + lv2_path.string() + "'";
    // A cross build's lv2apply starts through the emulator.
    for (const char* word : {TARNWICK_LV2APPLY}) {
        // Each word is quoted separately, so a path with spaces stays one argument.
        command += " '";
        command += word;
        command += "'";
    }
    // The clip amount is not given, so the plug-in's default applies, which the core below takes
    // as 0.
    command += " -i in.wav -o out.wav -c gain 7.5 -c softness 20 ";
    command += LV2_PLUGIN_URI;
    command += " > lv2apply.log 2>&1";
    // A failure returns before the directory is removed, so lv2apply.log stays on disk.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    SF_INFO out_info{};
    const std::vector<float> rendered = read_interleaved(dir / "out.wav", out_info);
    fs::remove_all(dir);
    // The layout is checked before the samples. An output file that cannot be opened yields no
    // channels and stops here.
    ASSERT_EQ(out_info.channels, 2);
    ASSERT_EQ(out_info.frames, static_cast<sf_count_t>(FRAMES));
    // lv2apply runs the plug-in one frame at a time, from its first frame on
    // the values given.
    Reference core({7.5f, 0.0f, 0.2f});
    std::vector<float> expected;
    for (std::size_t i = 0; i < FRAMES; ++i) {
        // One frame per call, so the core sees the same block boundaries as the plug-in did.
        const Stereo out = core.run(slice(signal, i, 1));
        expected.insert(expected.end(), {out[0][0], out[1][0]});
    }
    EXPECT_EQ(rendered, expected);
}

}  // namespace
