// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The manual's pictures of the editor, as a host shows it: the built module's
// CLAP editor at scale 2 in a parent X window on a private Xvfb, with a drum
// loop played through the plug-in at the settings shown, read back from the
// server. `make docs` runs it; it is no part of the test suite.
//   TARNWICK_DOCS_LOOP=loop.f32 TARNWICK_DOCS_PICTURES=DIR docs_pictures
// The loop is interleaved stereo 32-bit float at 48 kHz (scripts/docs/data.py).
#include "clap_test_host.h"
#include "picture_png.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Last: Xlib's macros clash with names in the headers above.
#include "clap_editor_fixture.h"
#include "editor_host_fixture.h"

namespace {

namespace fs = std::filesystem;
const auto* const XVFB = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

constexpr double SCALE = 2.0;
constexpr std::uint32_t BLOCK = 4096;

fs::path from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

std::vector<float> read_loop() {
    std::ifstream in(from_environment("TARNWICK_DOCS_LOOP"), std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read TARNWICK_DOCS_LOOP");
    std::vector<float> samples(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

Picture crop(const Picture& picture, int x0, int y0, int x1, int y1) {
    Picture part{x1 - x0, y1 - y0, {}};
    for (int y = y0; y < y1; ++y) part.rgba.insert(part.rgba.end(), picture.at(x0, y), picture.at(x1, y));
    return part;
}

class DocsPictures : public ClapEditorFixture {
protected:
    void SetUp() override {
        ClapEditorFixture::SetUp();
        XResizeWindow(display_, parent_, 520, 720);
        XSync(display_, False);
    }
    void TearDown() override {
        if (plugin_ && open_) gui_->destroy(plugin_);
        ClapEditorFixture::TearDown();
    }

    // The settings by their texts, as a host's flush brings them, before
    // any audio: no ramp from the defaults shows.
    void set(std::initializer_list<std::pair<const char*, const char*>> settings) {
        InputEvents events;
        for (const auto& [name, text] : settings) {
            clap_id id = CLAP_INVALID_ID;
            for (std::uint32_t i = 0; i < params_->count(plugin_); ++i) {
                clap_param_info info{};
                if (params_->get_info(plugin_, i, &info) && std::string(info.name) == name) id = info.id;
            }
            ASSERT_NE(id, CLAP_INVALID_ID) << name;
            double value = 0.0;
            ASSERT_TRUE(params_->text_to_value(plugin_, id, text, &value)) << name << " " << text;
            events.param_value(0, id, value);
        }
        OutputEvents out;
        params_->flush(plugin_, events.list(), out.list());
    }

    void open() {
        ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
        open_ = true;
        ASSERT_TRUE(gui_->set_scale(plugin_, SCALE));
        clap_window window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent_;
        ASSERT_TRUE(gui_->set_parent(plugin_, &window));
    }

    // The loop's first `blocks` blocks through the plug-in, a frame after
    // each, then frames until the editor has shown all of it.
    void play(std::size_t blocks) {
        const std::vector<float> loop = read_loop();
        ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, BLOCK));
        activated_ = true;
        ASSERT_LE(blocks * BLOCK * 2, loop.size());
        for (std::size_t start = 0; start < blocks * BLOCK; start += BLOCK) {
            StereoBuffers block(BLOCK, 0.0f);
            for (std::uint32_t i = 0; i < BLOCK; ++i) {
                block.in_left[i] = loop[2 * (start + i)];
                block.in_right[i] = loop[2 * (start + i) + 1];
            }
            ASSERT_TRUE(process_on_audio_thread(plugin_, block));
            loop_iteration();
        }
        move_pointer(AWAY);
        run_loop(20);
    }

    void save(const Picture& picture, const char* name) {
        const fs::path path = from_environment("TARNWICK_DOCS_PICTURES") / name;
        ASSERT_TRUE(write_png(picture, path)) << path;
    }

    bool open_ = false;
};

// The editor while a loop is clipped, whole, and its scope alone.
TEST_F(DocsPictures, EditorWhileClipping) {
    set({{"Gain", "6 dB"}, {"Clip Amount", "-3 dB"}, {"Softness", "30 %"}});
    open();
    // 0.597 s: the scope's last 8192 samples hold the end of the first beat
    // and the first 97 ms of the kick and snare on the second.
    play(7);
    const Picture editor = read_editor();
    ASSERT_EQ(editor.width, 520);
    ASSERT_EQ(editor.height, 720);
    const auto s = [](int v) { return static_cast<int>(v * SCALE); };
    EXPECT_GT(editor.lit(s(SCOPE_AREA.x0), s(SCOPE_AREA.y0), s(SCOPE_AREA.x1), s(SCOPE_AREA.y1)), 0);
    save(editor, "editor.png");
    save(crop(editor, s(SCOPE_AREA.x0), s(SCOPE_AREA.y0), s(SCOPE_AREA.x1), s(SCOPE_AREA.y1)), "scope.png");
}

}  // namespace
