// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The LV2 editor through the built bundle's module, loaded with dlopen as an
// LV2 host loads it: the UI of lv2ui_descriptor instantiated in a parent X
// window (ui:parent) with ui:resize, ui:touch and instance access to a
// plug-in instance of the same module, and driven by the host's idle calls
// every 15 ms. The knob's drag goes out through write_function between
// touches; port_event and new audio show within two frames; with the parent
// unmapped the editor rests. On the process's own Xvfb
// (editor_host_fixture.h); the module logs into a file of the test's.
#include "lib/plugin_identity.h"
#include "lv2_urid_map.h"
#include "picture_png.h"
#include "xvfb_display.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros clash with names in the headers above.
#include "editor_host_fixture.h"

namespace {

namespace fs = std::filesystem;

// Registered while the program's globals are initialised, so the display is set up before the
// first test runs. GoogleTest takes ownership of the object and must not find it deleted
// elsewhere.
const auto* const XVFB = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// The three control ports follow the audio ports 0 to 3 without a gap. The fixture finds a
// control's slot as port minus GAIN_PORT, so the numbers must stay consecutive.
constexpr std::uint32_t GAIN_PORT = 4;
constexpr std::uint32_t CLIP_AMOUNT_PORT = 5;
constexpr std::uint32_t SOFTNESS_PORT = 6;

// The module's log: set before the module is first loaded, read by the tests.
const fs::path& log_path() {
    // The process id keeps test processes that run side by side from writing into one log.
    static const fs::path path =
        fs::temp_directory_path() / ("tarnwick-lv2-editor-test-" + std::to_string(getpid()) + ".log");
    return path;
}

// Reads the whole file afresh on each call, so text logged since the last call is included; a file
// that does not exist yet reads as empty.
std::string log_text() {
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both pointers lead into the loaded module. They stay valid because nothing here calls dlclose.
struct Lv2Module {
    const LV2_Descriptor* plugin;
    const LV2UI_Descriptor* ui;
};

// Loaded once and kept for the whole program, as in a host.
const Lv2Module& lv2_module() {
    // The initialiser runs on the first call only. If it throws, the static stays uninitialised
    // and the next call tries again, so every test that needs the module reports the error.
    static const Lv2Module loaded = [] {
        fs::remove(log_path());
        setenv("TARNWICK_LOG", log_path().c_str(), 1);
        // RTLD_NOW resolves every symbol here, so one that is missing fails with a dlerror text
        // rather than in the middle of a test. RTLD_LOCAL keeps the module's symbols out of later
        // lookups.
        void* module = dlopen(TARNWICK_LV2_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!module) throw std::runtime_error(dlerror());
        const auto plugin = reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"));
        const auto ui = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        // The order matters: both function pointers are checked before either is called.
        if (!plugin || !ui || !plugin(0) || !ui(0)) throw std::runtime_error("no LV2 descriptors");
        return Lv2Module{plugin(0), ui(0)};
    }();
    return loaded;
}

struct PortWrite {
    std::uint32_t port;
    float value;
};

struct Touch {
    std::uint32_t port;
    bool grabbed;
    friend bool operator==(const Touch&, const Touch&) = default;
};

struct Size {
    int width;
    int height;
    friend bool operator==(const Size&, const Size&) = default;
};

// What the host offers the UI beyond its parent window.
struct UiOffer {
    // When false, the feature is left out of the list altogether, as with a host that does not
    // know it. An unset scale_factor leaves out the options feature in the same way.
    bool instance_access = true;
    std::optional<float> scale_factor;
};

class Lv2Editor : public ParentWindowFixture {
protected:
    void SetUp() override {
        ParentWindowFixture::SetUp();
        const LV2_Descriptor& descriptor = *lv2_module().plugin;
        plugin_ = descriptor.instantiate(&descriptor, 48000.0, TARNWICK_LV2_BUNDLE "/", urids_.features);
        ASSERT_NE(plugin_, nullptr);
        // The plug-in keeps these addresses and uses them in every later run, so the vectors in
        // audio_ must not be resized and controls_ must not move.
        for (std::uint32_t port = 0; port < 4; ++port) descriptor.connect_port(plugin_, port, audio_[port].data());
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            descriptor.connect_port(plugin_, GAIN_PORT + slot, &controls_[slot]);
        descriptor.activate(plugin_);
    }
    // The editor goes first, as it may hold the plug-in's handle through instance access.
    // GoogleTest calls TearDown even after a failed assertion in SetUp, hence the check for a null
    // plugin_.
    void TearDown() override {
        close();
        if (plugin_) {
            lv2_module().plugin->deactivate(plugin_);
            lv2_module().plugin->cleanup(plugin_);
        }
        ParentWindowFixture::TearDown();
    }

    // Does nothing while no editor is open, so the loop may also run before open and after close.
    // A non-zero result from idle would mean that the UI has closed itself.
    void loop_iteration() override {
        if (ui_) {
            EXPECT_EQ(idle_->idle(ui_), 0);
        }
    }

    // Returns the handle without storing it in ui_, which lets a test ask for a second editor
    // while the first stays open. The feature list and the options end with this call, whereas
    // resize_ and touch_ are members because the UI calls them later.
    [[nodiscard]] LV2UI_Handle instantiate(const UiOffer& offer = {}) {
        const float scale = offer.scale_factor.value_or(1.0f);
        // An entry with key 0 and a null value ends the array. Without a factor from the offer,
        // scale is 1.0 but the array is not passed on at all.
        const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_UI__scaleFactor), sizeof(float),
                                               urids_.map(LV2_ATOM__Float), &scale},
                                              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // The X window's id itself travels in the data pointer; it is not the address of a
        // variable.
        const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_))};
        const LV2_Feature resize{LV2_UI__resize, &resize_};
        const LV2_Feature touch{LV2_UI__touch, &touch_};
        const LV2_Feature idle{LV2_UI__idleInterface, nullptr};
        const LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, plugin_};
        const LV2_Feature map{LV2_URID__map, &urids_.map_data};
        const LV2_Feature with_options{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        std::vector<const LV2_Feature*> features{&parent, &resize, &touch, &idle, &map};
        if (offer.instance_access) features.push_back(&instance);
        if (offer.scale_factor) features.push_back(&with_options);
        features.push_back(nullptr);
        const LV2UI_Descriptor& descriptor = *lv2_module().ui;
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle ui = descriptor.instantiate(&descriptor, std::string(LV2_PLUGIN_URI).c_str(),
                                                 TARNWICK_LV2_BUNDLE "/", write_port, this, &widget, features.data());
        // A refused second editor leaves the first one's widget in place.
        if (ui) widget_ = reinterpret_cast<std::uintptr_t>(widget);
        return ui;
    }

    // Fails also when the UI offers no idle interface. ui_ is then still set, so TearDown cleans
    // it up, but the loop must not run, as idle_ is null.
    [[nodiscard]] bool open(const UiOffer& offer = {}) {
        ui_ = instantiate(offer);
        if (!ui_) return false;
        idle_ = static_cast<const LV2UI_Idle_Interface*>(lv2_module().ui->extension_data(LV2_UI__idleInterface));
        return idle_ != nullptr;
    }
    // May be called repeatedly: clearing ui_ stops the idle calls and makes the next close, such
    // as the one in TearDown, do nothing.
    void close() {
        if (ui_) lv2_module().ui->cleanup(ui_);
        ui_ = nullptr;
    }

    // The host changes a control port and tells the UI, as after automation.
    void host_sets(std::uint32_t port, float value) {
        // Port 5, for example, is slot 1. The plug-in is connected to the same float, so its next
        // run sees the value that the UI is told about here.
        controls_[port - GAIN_PORT] = value;
        lv2_module().ui->port_event(ui_, port, sizeof(float), 0, &controls_[port - GAIN_PORT]);
    }

    // One block of a loud sine on an audio thread of its own.
    void process_audio(float amplitude = 1.5f) {
        for (std::size_t i = 0; i < audio_[0].size(); ++i)
            audio_[0][i] = audio_[1][i] = amplitude * std::sin(static_cast<float>(i) * 0.02f);
        // The join comes before the return, so the test thread can change audio_ and controls_
        // afterwards without a lock.
        std::thread audio([&] { lv2_module().plugin->run(plugin_, static_cast<std::uint32_t>(audio_[0].size())); });
        audio.join();
    }

    // Static, as the UI takes a plain C function; the fixture comes back as the controller given
    // to instantiate. Protocol 0 stands for a single float, which is copied out during the call.
    static void write_port(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                           const void* buffer) {
        auto& self = *static_cast<Lv2Editor*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(protocol, 0u);
        self.writes_.push_back({port, *static_cast<const float*>(buffer)});
    }

    // The plug-in and the UI get the same map, so a URI has one number on both sides.
    UridMap urids_;
    LV2_Handle plugin_ = nullptr;
    std::array<std::vector<float>, 4> audio_{std::vector<float>(4096), std::vector<float>(4096),
                                             std::vector<float>(4096), std::vector<float>(4096)};
    // In port order: gain, clip amount, softness. These are the values the plug-in starts from.
    std::array<float, 3> controls_{0.0f, 0.0f, 50.0f};

    LV2UI_Handle ui_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    std::uintptr_t widget_ = 0;
    std::vector<PortWrite> writes_;
    std::vector<Touch> touches_;
    std::vector<Size> resizes_;
    LV2UI_Resize resize_{this, [](LV2UI_Feature_Handle h, int width, int height) {
                             static_cast<Lv2Editor*>(h)->resizes_.push_back({width, height});
                             return 0;
                         }};
    LV2UI_Touch touch_{this, [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                           static_cast<Lv2Editor*>(h)->touches_.push_back({port, grabbed});
                       }};
};

TEST_F(Lv2Editor, OpensInTheParentAndTellsTheHostItsSize) {
    ASSERT_TRUE(open());
    const auto windows = children();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(widget_, windows[0]) << "the widget is the editor's X window";
    EXPECT_EQ(resizes_, (std::vector<Size>{{260, 360}}));
    run_loop(30);
    const Picture first = read_editor();
    const fs::path png = fs::path(TARNWICK_TEST_OUTPUT_DIR) / "editor_lv2_first_frame.png";
    EXPECT_TRUE(write_png(first, png)) << png;
    expect_default_picture(first);

    // The null handle is all there is to check: a refused instantiate leaves nothing to clean up,
    // and ui_ still holds the first editor.
    EXPECT_EQ(instantiate(), nullptr) << "a second editor for the same instance";
    close();
    EXPECT_TRUE(children().empty());
    ASSERT_TRUE(open()) << "opens again once the first is gone";
    run_loop(20);
    expect_default_picture(read_editor());
}

TEST_F(Lv2Editor, OpensAtTheHostsScaleFactor) {
    ASSERT_TRUE(open({.instance_access = true, .scale_factor = 1.5f}));
    // The unscaled 260 by 360 times 1.5.
    EXPECT_EQ(resizes_, (std::vector<Size>{{390, 540}}));
    run_loop(2);
    const Picture picture = read_editor();
    EXPECT_EQ(picture.width, 390);
    EXPECT_EQ(picture.height, 540);
}

TEST_F(Lv2Editor, ADragWritesThePortBetweenTouches) {
    ASSERT_TRUE(open());
    run_loop(10);
    drag_gain_up();
    EXPECT_EQ(touches_, (std::vector<Touch>{{GAIN_PORT, true}, {GAIN_PORT, false}}));
    ASSERT_FALSE(writes_.empty());
    float last = 0.0f;
    // Starting from the initial gain of 0, so a first write below it fails too.
    for (const PortWrite& write : writes_) {
        EXPECT_EQ(write.port, GAIN_PORT);
        EXPECT_GE(write.value, last) << "dragging up never lowers the gain";
        last = write.value;
    }
    // 40 px at 0.005 of the range per pixel: 0.2 × 48 dB.
    EXPECT_NEAR(last, 9.6f, 1.0f);
    run_loop(2);
    // write_port only records the value and no port_event follows, so the knob has to show the
    // drag without an echo from the host.
    EXPECT_GT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), 150) << "the written value is not shown";
}

TEST_F(Lv2Editor, ShowsNewAudioAndPortEventsWithinTwoFramesAndIdlesOtherwise) {
    ASSERT_TRUE(open());
    expect_idle_second();
    {
        SCOPED_TRACE("audio");
        expect_two_frames_show([&] { process_audio(); }, {SCOPE_AREA});
    }
    struct Case {
        std::uint32_t port;
        float value;
        std::initializer_list<PictureArea> shown;
    };
    // Each value differs from the control's starting value, so there is a change to show. Softness
    // also reshapes the curve, and the clip amount also shows in the scope.
    const Case cases[] = {{GAIN_PORT, 14.4f, {GAIN_AREA}},
                          {SOFTNESS_PORT, 0.0f, {SOFTNESS_AREA, CURVE_AREA}},
                          {CLIP_AMOUNT_PORT, -9.6f, {CLIP_AMOUNT_AREA, SCOPE_AREA}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        expect_two_frames_show([&] { host_sets(c.port, c.value); }, c.shown);
    }
    expect_idle_second();
}

// Hosts hide an LV2 editor by unmapping the parent they gave it.
TEST_F(Lv2Editor, RestsWhileTheParentIsUnmappedAndShowsThePresentWhenMapped) {
    ASSERT_TRUE(open());
    // Audio and a port change both arrive while the window is hidden, so neither may wake the
    // editor.
    expect_rest_while_parent_unmapped([&](int i) { process_audio(changing_amplitude(i)); },
                                      [&] { host_sets(GAIN_PORT, 14.4f); });
}

TEST_F(Lv2Editor, WithoutInstanceAccessTheScopeStaysEmptyAndTheLogSaysWhyOnce) {
    const auto reason_count = [] {
        const std::string text = log_text();
        int count = 0;
        for (std::size_t at = text.find("instance access"); at != std::string::npos;
             at = text.find("instance access", at + 1))
            ++count;
        return count;
    };
    // The tests of one process share the log, so only the increase counts, not the total.
    const int before = reason_count();
    ASSERT_TRUE(open({.instance_access = false, .scale_factor = std::nullopt}));
    run_loop(10);
    process_audio();
    run_loop(10);
    move_pointer(AWAY);
    run_loop(5);
    // A block of audio has been processed by now, yet the picture must still be the one without
    // audio.
    expect_default_picture(read_editor());
    EXPECT_EQ(reason_count(), before + 1);
    // The knobs and the curve still work.
    expect_two_frames_show([&] { host_sets(SOFTNESS_PORT, 0.0f); }, {SOFTNESS_AREA, CURVE_AREA});
}

TEST_F(Lv2Editor, AStateRestoreWhileOpenAsksTheHostToResize) {
    ASSERT_TRUE(open());
    run_loop(2);
    ASSERT_EQ(resizes_.size(), 1u);
    const auto* state =
        static_cast<const LV2_State_Interface*>(lv2_module().plugin->extension_data(LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    struct Document {
        UridMap* urids;
        // The value of editor-state is JSON text inside JSON, hence the escaped quotes; the raw
        // string passes the backslashes on unchanged.
        std::string json;
    } document{&urids_, R"({"params":{},"fields":{"editor-state":"{\"size\":{\"width\":400.0,\"height\":500.0}}"}})"};
    // Answers every key with the same document. The size is one more than the text's length
    // because an LV2 string includes its terminating NUL.
    const auto retrieve = [](LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
        auto& doc = *static_cast<Document*>(handle);
        *size = doc.json.size() + 1;
        *type = doc.urids->map(LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer stays valid throughout restore, as document outlives the call and its text
        // does not change.
        return doc.json.c_str();
    };
    ASSERT_EQ(state->restore(plugin_, retrieve, &document, 0, nullptr), LV2_STATE_SUCCESS);
    run_loop(2);
    // The first entry is the request made on opening; the restored size must add exactly one more.
    EXPECT_EQ(resizes_, (std::vector<Size>{{260, 360}, {400, 500}}));
}

}  // namespace
