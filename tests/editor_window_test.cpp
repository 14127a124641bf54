// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor window on X11: opening in a parent window at the right size for
// the scale factor and DPI, the picture of the first frame, the repaint rule
// driven by real input, closing and reopening, and the renderer's failure.
//
// Each test process starts its own Xvfb (Mesa's software OpenGL), whatever
// DISPLAY says: tests change the server's resource database (Xft.dpi) and need
// a known screen. Frames run on a made-up clock, so nothing here waits on time.
// The first painted frame is saved as editor_first_frame.png in the build tree.
#include "editor/editor_window.h"
#include "editor/clipper_editor.h"
#include "editor/editor_frame.h"
#include "editor/scope_view.h"
#include "gl_read_back.h"
#include "lib/clipper_plugin.h"
#include "log/logging.h"
#include "picture_png.h"
#include "xvfb_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "x_window_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const auto* const XVFB = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class RecordingSink final : public GestureSink {
public:
    void begin_gesture(const FloatParameter& param) override { events.push_back("begin " + std::string(param.name())); }
    void set_normalized(const FloatParameter& param, float) override {
        events.push_back("set " + std::string(param.name()));
    }
    void end_gesture(const FloatParameter& param) override { events.push_back("end " + std::string(param.name())); }
    std::vector<std::string> events;
};

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        const Window root = XDefaultRootWindow(display_);
        parent_ = XCreateSimpleWindow(display_, root, 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
        editor_ = ClipperEditor::create(plugin_);
    }
    void TearDown() override {
        refuse_gl_context_for_test(false);
        if (display_ == nullptr) return;
        if (dpi_set_) XDeleteProperty(display_, XDefaultRootWindow(display_), XA_RESOURCE_MANAGER);
        XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    // What a desktop's settings daemon does: Xft.dpi in the resource database,
    // read by every connection opened afterwards.
    void set_xft_dpi(int dpi) {
        const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(display_, XDefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(display_, False);
        dpi_set_ = true;
    }

    [[nodiscard]] EditorWindowHandle open() { return editor_->open_editor(ParentWindow{parent_}, sink_); }

    [[nodiscard]] std::vector<Window> children() const { return child_windows(display_, parent_); }

    // Runs `count` frames 15 ms apart on the test's clock.
    void run_frames(EditorWindowHandle& handle, int count) {
        for (int i = 0; i < count; ++i) {
            now_ += FRAME_INTERVAL;
            handle.tick(now_);
        }
    }

    // Sends the fake input to the server and waits until the editor's
    // connection has something to read, as a host's fd callback would.
    void deliver_input(EditorWindowHandle& handle) {
        XSync(display_, False);
        pollfd fd{handle.event_fd(), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 5000), 1) << "the editor's connection received nothing";
        handle.on_fd_ready();
    }

    void move_pointer(EditorWindowHandle& handle, int x, int y) {
        XTestFakeMotionEvent(display_, XDefaultScreen(display_), x, y, CurrentTime);
        deliver_input(handle);
    }

    // Frames until the picture settles after opening or input.
    void settle(EditorWindowHandle& handle) { run_frames(handle, 4); }

    ClipperPlugin plugin_;
    std::shared_ptr<ClipperEditor> editor_;
    RecordingSink sink_;
    Display* display_ = nullptr;
    Window parent_ = 0;
    bool dpi_set_ = false;
    EditorClock::time_point now_ = EditorClock::now();
};

struct OpeningCase {
    const char* name;
    std::optional<float> scale_factor;
    std::optional<int> xft_dpi;
    EditorSize logical;
    PixelSize window;
    float pixels_per_point;
};

const OpeningCase OPENING_CASES[] = {
    {"default at 96 dpi", std::nullopt, std::nullopt, DEFAULT_EDITOR_SIZE, {260, 360}, 1.0f},
    {"host scale 1.5", 1.5f, std::nullopt, DEFAULT_EDITOR_SIZE, {390, 540}, 1.5f},
    {"144 dpi without host scale", std::nullopt, 144, DEFAULT_EDITOR_SIZE, {390, 540}, 1.5f},
    {"host scale wins over the dpi", 1.0f, 144, DEFAULT_EDITOR_SIZE, {260, 360}, 1.0f},
    {"restored size", std::nullopt, std::nullopt, {300.0f, 400.0f}, {300, 400}, 1.0f},
};

TEST_F(EditorWindowTest, OpensAChildAtTheParentsCornerSizedForScaleAndDpi) {
    for (const auto& c : OPENING_CASES) {
        SCOPED_TRACE(c.name);
        if (c.xft_dpi) set_xft_dpi(*c.xft_dpi);
        editor_->editor_state()->set_size(c.logical);
        if (c.scale_factor) {
            EXPECT_TRUE(editor_->set_scale_factor(*c.scale_factor));
        } else {
            editor_->editor_state()->set_host_scale_factor(std::nullopt);
        }
        EditorWindowHandle handle = open();
        ASSERT_TRUE(handle);
        EXPECT_TRUE(editor_->editor_state()->open());
        settle(handle);

        const auto windows = children();
        ASSERT_EQ(windows.size(), 1u);
        XWindowAttributes attributes{};
        ASSERT_NE(XGetWindowAttributes(display_, windows[0], &attributes), 0);
        EXPECT_EQ(attributes.x, 0);
        EXPECT_EQ(attributes.y, 0);
        EXPECT_EQ(attributes.width, c.window.width);
        EXPECT_EQ(attributes.height, c.window.height);
        EXPECT_EQ(attributes.map_state, IsViewable);
        EXPECT_EQ(handle.window_size(), c.window);
        EXPECT_FLOAT_EQ(handle.pixels_per_point(), c.pixels_per_point);
        char* title = nullptr;
        ASSERT_NE(XFetchName(display_, windows[0], &title), 0);
        EXPECT_STREQ(title, "tarnwick");
        XFree(title);

        if (c.xft_dpi) {
            XDeleteProperty(display_, XDefaultRootWindow(display_), XA_RESOURCE_MANAGER);
            XSync(display_, False);
        }
    }
}

TEST_F(EditorWindowTest, ScaleFactorIsRefusedWhileOpenAndAppliesAtTheNextOpening) {
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    EXPECT_FALSE(editor_->set_scale_factor(2.0f));
    EXPECT_EQ(editor_->editor_state()->host_scale_factor(), std::nullopt);

    handle.close();
    EXPECT_FALSE(handle);
    EXPECT_TRUE(editor_->set_scale_factor(2.0f));
    handle = open();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle.window_size(), (PixelSize{520, 720}));
    EXPECT_FLOAT_EQ(handle.pixels_per_point(), 2.0f);
}

TEST_F(EditorWindowTest, DroppingTheHandleClosesTheWindowAtOnce) {
    {
        EditorWindowHandle handle = open();
        ASSERT_TRUE(handle);
        run_frames(handle, 2);
        EXPECT_EQ(children().size(), 1u);
        EditorWindowHandle moved = std::move(handle);
        EXPECT_TRUE(editor_->editor_state()->open());
    }
    EXPECT_FALSE(editor_->editor_state()->open());
    EXPECT_TRUE(children().empty());
}

TEST_F(EditorWindowTest, ASecondWindowIsRefusedWhileOneIsOpen) {
    EditorWindowHandle first = open();
    ASSERT_TRUE(first);
    EditorWindowHandle second = open();
    EXPECT_FALSE(second);
    EXPECT_TRUE(editor_->editor_state()->open());
    EXPECT_EQ(children().size(), 1u);
}

TEST_F(EditorWindowTest, AParentThatIsNoWindowFailsWithoutHarm) {
    const auto bogus = static_cast<std::uintptr_t>(parent_) + 0x100000;
    EditorWindowHandle handle = editor_->open_editor(ParentWindow{bogus}, sink_);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(editor_->editor_state()->open());
    EXPECT_TRUE(open());
}

// A host that destroys its window with ours inside, even in the middle of a
// paint: the driver's requests on the dead window fail, and their errors must
// meet the editor's handler, not Xlib's default one (which ends the process).
// Frames stop painting once the editor hears of it, and closing still works.
TEST_F(EditorWindowTest, AParentDestroyedDuringAPaintHarmsNothing) {
    ASSERT_TRUE(plugin_.initialize(48000.0f, 1, 8192));
    std::vector<float> block(720, 0.5f);
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    settle(handle);
    bool destroyed = false;
    handle.set_paint_observer([&](PixelSize) {
        if (destroyed) return;
        XDestroyWindow(display_, parent_);
        XSync(display_, False);
        destroyed = true;
    });
    float* channels[] = {block.data()};
    plugin_.process(channels, 1, static_cast<std::uint32_t>(block.size()));
    run_frames(handle, 1);
    ASSERT_TRUE(destroyed);
    const std::uint64_t paints = handle.paint_count();
    for (int i = 0; i < 4; ++i) {
        plugin_.process(channels, 1, static_cast<std::uint32_t>(block.size()));
        handle.on_fd_ready();
        run_frames(handle, 1);
    }
    EXPECT_EQ(handle.paint_count(), paints);
    handle.close();
    EXPECT_FALSE(editor_->editor_state()->open());
    // TearDown destroys the parent: give it one.
    parent_ = XCreateSimpleWindow(display_, XDefaultRootWindow(display_), 0, 0, 800, 600, 0, 0, 0);
}

// While audio plays only the scope changes, and a paint redraws only it over
// the picture kept from the previous paint: the result must be the very
// pixels of a whole paint, which an expose with no new audio brings.
TEST_F(EditorWindowTest, RedrawingTheScopeAloneGivesTheWholePicture) {
    ASSERT_TRUE(plugin_.initialize(48000.0f, 1, 8192));
    std::vector<float> block(720);
    int next = 0;
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    settle(handle);
    std::optional<Picture> painted;
    handle.set_paint_observer([&](PixelSize size) { painted = read_back(size); });
    for (int frame = 0; frame < 3; ++frame) {
        for (float& sample : block) sample = 1.5f * std::sin(static_cast<float>(next++) * 0.0123f);
        float* channels[] = {block.data()};
        plugin_.process(channels, 1, static_cast<std::uint32_t>(block.size()));
        painted.reset();
        run_frames(handle, 1);
    }
    ASSERT_TRUE(painted);
    const Picture scope_only = *painted;
    painted.reset();
    ASSERT_EQ(children().size(), 1u);
    XClearArea(display_, children()[0], 0, 0, 0, 0, True);
    deliver_input(handle);
    run_frames(handle, 1);
    ASSERT_TRUE(painted) << "the expose did not repaint";
    EXPECT_EQ(scope_only.differing(*painted, 0, 0, painted->width, painted->height), 0);
}

TEST_F(EditorWindowTest, ReopeningContinuesTheScopeHistory) {
    ASSERT_TRUE(plugin_.initialize(48000.0f, 1, 8192));
    // Every sample distinct, so the history shows exactly which ones it kept.
    std::vector<float> block(5000);
    int next = 0;
    const auto process = [&] {
        for (float& sample : block) sample = static_cast<float>(next++) * 1e-5f;
        float* channels[] = {block.data()};
        plugin_.process(channels, 1, static_cast<std::uint32_t>(block.size()));
    };

    process();
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    run_frames(handle, 1);
    EXPECT_EQ(editor_->copy_history().size(), 5000u);
    handle.close();

    process();  // drained by nobody while closed
    EXPECT_EQ(editor_->copy_history().size(), 5000u);
    handle = open();
    ASSERT_TRUE(handle);
    run_frames(handle, 1);
    const ScopeHistory history = editor_->copy_history();
    ASSERT_EQ(history.size(), SCOPE_HISTORY_LENGTH);
    EXPECT_FLOAT_EQ(history.front().input, static_cast<float>(10000 - SCOPE_HISTORY_LENGTH) * 1e-5f);
    EXPECT_FLOAT_EQ(history.back().input, 9999 * 1e-5f);
}

TEST_F(EditorWindowTest, FirstFrameIsBlackWithTheHeadingInTheTopBand) {
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    std::optional<Picture> first;
    handle.set_paint_observer([&](PixelSize size) {
        if (!first) first = read_back(size);
    });
    run_frames(handle, 1);
    ASSERT_TRUE(first.has_value()) << "the first frame did not paint";
    ASSERT_EQ(first->width, 260);
    ASSERT_EQ(first->height, 360);
    const fs::path png = fs::path(TARNWICK_TEST_OUTPUT_DIR) / "editor_first_frame.png";
    EXPECT_TRUE(write_png(*first, png)) << png;

    // Corners, the band above the heading and the strip below the content.
    for (const auto& [x, y] : {std::pair{0, 0}, {259, 0}, {0, 359}, {259, 359}, {130, 2}}) {
        EXPECT_TRUE(first->black(x, y)) << x << "," << y;
    }
    for (int y = 340; y < 360; ++y) {
        for (int x = 0; x < 260; ++x) ASSERT_TRUE(first->black(x, y)) << x << "," << y;
    }
    // The heading: grey glyph pixels centred on x = 130 between y = 8 and 32,
    // and nothing else in that band near the window's edges.
    int heading_pixels = 0;
    int min_x = 260;
    int max_x = 0;
    for (int y = 8; y < 32; ++y) {
        for (int x = 0; x < 260; ++x) {
            const auto* p = first->at(x, y);
            EXPECT_EQ(p[3], 255);
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "not grey at " << x << "," << y;
            if (p[0] > 60) {
                ++heading_pixels;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
        }
    }
    EXPECT_GT(heading_pixels, 50);
    EXPECT_NEAR((min_x + max_x) / 2.0, 130.0, 3.0);
    EXPECT_GT(min_x, 60);
    EXPECT_LT(max_x, 200);
}

TEST_F(EditorWindowTest, IdleFramesKeepThePictureAndInputRepaints) {
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    settle(handle);
    const auto settled = handle.paint_count();
    EXPECT_GE(settled, 1u);
    run_frames(handle, 20);
    EXPECT_EQ(handle.paint_count(), settled) << "painted without input";
    EXPECT_EQ(handle.frame_count(), 24u) << "the update runs every frame regardless";

    // A blank spot at the bottom: nothing there asks for a tooltip.
    move_pointer(handle, 130, 350);
    run_frames(handle, 1);
    EXPECT_EQ(handle.paint_count(), settled + 1);
    settle(handle);
    const auto after_input = handle.paint_count();
    run_frames(handle, 20);
    EXPECT_EQ(handle.paint_count(), after_input);
}

int count_colour(const Picture& picture, std::uint8_t grey) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto* p = picture.at(x, y);
            if (p[0] == grey && p[1] == grey && p[2] == grey) ++count;
        }
    }
    return count;
}

// Each way a window stops being seen, undone by `show`. `prepare` runs while
// the window is still seen.
struct HidingCase {
    const char* name;
    std::function<void()> prepare, hide, show;
};

TEST_F(EditorWindowTest, AWindowNobodyCanSeePaintsNothingAndShowsThePresentWhenSeenAgain) {
    ASSERT_TRUE(plugin_.initialize(48000.0f, 1, 8192));
    // One frame of a loud sine per frame; every sample distinct.
    std::vector<float> block(720);
    int next = 0;
    const auto process = [&] {
        for (float& sample : block) sample = 1.5f * std::sin(static_cast<float>(next++) * 0.0123f);
        float* channels[] = {block.data()};
        plugin_.process(channels, 1, static_cast<std::uint32_t>(block.size()));
    };
    const Window root = XDefaultRootWindow(display_);
    const Window cover = XCreateSimpleWindow(display_, root, 0, 0, 800, 600, 0, 0, 0);
    const Window outer = XCreateSimpleWindow(display_, root, 0, 0, 800, 600, 0, 0, 0);
    EditorWindowHandle handle;
    const HidingCase cases[] = {
        {"parent unmapped", {}, [&] { XUnmapWindow(display_, parent_); }, [&] { XMapWindow(display_, parent_); }},
        {"own window hidden", {}, [&] { handle.set_shown(false); }, [&] { handle.set_shown(true); }},
        {"fully covered", {}, [&] { XMapRaised(display_, cover); }, [&] { XUnmapWindow(display_, cover); }},
        // The chain of ancestors is walked again when the parent moves.
        {"outer window unmapped after the parent moved into it",
         [&] {
             XMapWindow(display_, outer);
             XReparentWindow(display_, parent_, outer, 0, 0);
         },
         [&] { XUnmapWindow(display_, outer); }, [&] { XMapWindow(display_, outer); }},
    };
    float gain = 0.9f;
    for (const HidingCase& c : cases) {
        SCOPED_TRACE(c.name);
        handle = open();
        ASSERT_TRUE(handle);
        std::optional<Picture> painted;
        handle.set_paint_observer([&](PixelSize size) { painted = read_back(size); });
        if (c.prepare) c.prepare();
        XSync(display_, False);
        for (int i = 0; i < 4; ++i) {
            process();
            run_frames(handle, 1);
        }
        ASSERT_TRUE(painted.has_value());
        const Picture seen = *painted;
        EXPECT_EQ(handle.hidden_frame_count(), 0u);

        c.hide();
        XSync(display_, False);
        const auto paints = handle.paint_count();
        // More audio than the ring holds: only draining it keeps the newest.
        constexpr int HIDDEN_FRAMES = 60;
        for (int i = 0; i < HIDDEN_FRAMES; ++i) {
            process();
            run_frames(handle, 1);
        }
        gain = gain > 0.5f ? 0.2f : 0.9f;
        ASSERT_TRUE(plugin_.params()->gain.set_normalized(gain));
        run_frames(handle, 1);
        EXPECT_EQ(handle.paint_count(), paints) << "painted while nobody could see it";
        EXPECT_EQ(handle.hidden_frame_count(), HIDDEN_FRAMES + 1u);
        const ScopeHistory history = editor_->copy_history();
        ASSERT_FALSE(history.empty());
        // Processed in place: the block holds the output.
        EXPECT_EQ(history.back().output, block.back()) << "the scope was not drained while hidden";

        c.show();
        XSync(display_, False);
        painted.reset();
        run_frames(handle, 2);
        ASSERT_TRUE(painted.has_value()) << "no paint within two frames of being seen again";
        // The Gain knob set while hidden; the other knobs as they were.
        EXPECT_GT(seen.differing(*painted, 24, 170, 76, 222), 20) << "the gain change is not shown";
        EXPECT_EQ(seen.differing(*painted, 132, 170, 184, 222), 0);
        EXPECT_EQ(handle.hidden_frame_count(), HIDDEN_FRAMES + 1u);
        handle.close();
    }
    XDestroyWindow(display_, cover);  // `outer` holds the parent now: it goes with the display
}

TEST_F(EditorWindowTest, RestingOnAKnobRepaintsWhenItsTooltipIsDue) {
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    Picture last;
    handle.set_paint_observer([&](PixelSize size) { last = read_back(size); });
    settle(handle);
    move_pointer(handle, 50, 200);  // inside the Gain knob
    const auto hover_start = now_;
    settle(handle);
    const auto before_tooltip = handle.paint_count();
    const Picture without_tooltip = last;
    const auto run_until = [&](EditorClock::duration after_hover) {
        while (now_ + FRAME_INTERVAL <= hover_start + after_hover) run_frames(handle, 1);
    };
    run_until(480ms);
    EXPECT_EQ(handle.paint_count(), before_tooltip) << "repainted before the tooltip was due";
    run_until(600ms);
    EXPECT_GT(handle.paint_count(), before_tooltip);
    // The tooltip's fill (27, 27, 27) now covers a patch beside the pointer.
    constexpr std::uint8_t TOOLTIP_FILL = 27;
    EXPECT_GT(count_colour(last, TOOLTIP_FILL), count_colour(without_tooltip, TOOLTIP_FILL) + 200);
    const auto with_tooltip = handle.paint_count();
    run_frames(handle, 20);
    EXPECT_EQ(handle.paint_count(), with_tooltip);
}

TEST_F(EditorWindowTest, DraggingAKnobReachesTheSinkAsOneGesture) {
    EditorWindowHandle handle = open();
    ASSERT_TRUE(handle);
    settle(handle);
    move_pointer(handle, 50, 200);
    run_frames(handle, 1);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    deliver_input(handle);
    run_frames(handle, 1);
    for (int step = 1; step <= 4; ++step) {
        move_pointer(handle, 50, 200 - 8 * step);
        run_frames(handle, 1);
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    deliver_input(handle);
    run_frames(handle, 2);

    ASSERT_GE(sink_.events.size(), 3u);
    EXPECT_EQ(sink_.events.front(), "begin Gain");
    EXPECT_EQ(sink_.events.back(), "end Gain");
    for (std::size_t i = 1; i + 1 < sink_.events.size(); ++i) EXPECT_EQ(sink_.events[i], "set Gain");
}

// Fills the history with a loud, clipped signal of several tones and a
// one-sample spike: more samples than the scope has pixel columns.
void feed_full_history(ClipperPlugin& plugin) {
    ASSERT_TRUE(plugin.initialize(48000.0f, 1, 8192));
    std::vector<float> block(SCOPE_HISTORY_LENGTH);
    for (std::size_t i = 0; i < block.size(); ++i) {
        const auto t = static_cast<float>(i);
        block[i] = 1.2f * std::sin(t * 0.011f) + 0.3f * std::sin(t * 0.23f) + 0.05f * std::sin(t * 1.7f);
    }
    block[5000] = -1.08f;
    float* channels[] = {block.data()};
    plugin.process(channels, 1, static_cast<std::uint32_t>(block.size()));
}

// The scope's area, in pixels at `scale` pixels per point.
struct ScopeArea {
    int x0, y0, x1, y1;
};
ScopeArea scope_area(float scale) {
    const auto px = [scale](float points) { return static_cast<int>(std::lround(points * scale)); };
    return {px(10.0f), px(41.0f), px(250.0f), px(141.0f)};
}

// The scope drawn per pixel column against every sample drawn, at one and at
// one and a half pixels per point: the same picture to the eye. Both pictures
// and their difference are saved as scope_columns_*.png in the build tree.
TEST_F(EditorWindowTest, ScopeByColumnLooksLikeEverySampleDrawn) {
    feed_full_history(plugin_);
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(editor_->set_scale_factor(scale));
        const auto picture = [&](bool every_sample) {
            draw_every_scope_sample_for_test(every_sample);
            EditorWindowHandle handle = open();
            std::optional<Picture> last;
            handle.set_paint_observer([&](PixelSize size) { last = read_back(size); });
            settle(handle);
            draw_every_scope_sample_for_test(false);
            return last.value_or(Picture{});
        };
        const Picture columns = picture(false);
        const Picture reference = picture(true);
        ASSERT_EQ(editor_->copy_history().size(), SCOPE_HISTORY_LENGTH);
        ASSERT_EQ(columns.width, reference.width);
        ASSERT_GT(columns.width, 0);
        Picture difference = columns;
        const ScopeArea area = scope_area(scale);
        long total = 0;
        int far = 0;
        for (int y = 0; y < columns.height; ++y) {
            for (int x = 0; x < columns.width; ++x) {
                int worst = 0;
                for (int channel = 0; channel < 3; ++channel) {
                    worst =
                        std::max(worst, std::abs(int{columns.at(x, y)[channel]} - int{reference.at(x, y)[channel]}));
                }
                auto* d = const_cast<std::uint8_t*>(difference.at(x, y));
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(std::min(255, worst * 4));
                const bool inside = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
                if (!inside) {
                    ASSERT_EQ(worst, 0) << "outside the scope at " << x << "," << y;
                    continue;
                }
                total += worst;
                far += worst > 40 ? 1 : 0;
            }
        }
        const std::string name = scale == 1.0f ? "1x" : "1.5x";
        const fs::path dir(TARNWICK_TEST_OUTPUT_DIR);
        EXPECT_TRUE(write_png(columns, dir / ("scope_columns_" + name + ".png")));
        EXPECT_TRUE(write_png(reference, dir / ("scope_columns_" + name + "_every_sample.png")));
        EXPECT_TRUE(write_png(difference, dir / ("scope_columns_" + name + "_difference.png")));
        const int pixels = (area.x1 - area.x0) * (area.y1 - area.y0);
        std::printf("scale %.1f: mean difference %.2f, %d of %d pixels differ by more than 40\n", scale,
                    static_cast<double>(total) / pixels, far, pixels);
        // The differences are the traces' edges, a pixel's worth of shade.
        EXPECT_LT(static_cast<double>(total) / pixels, 8.0);
        EXPECT_LT(far, pixels / 10);
        // The output trace spans the same heights column by column. The
        // polyline through every sample adds miter spikes of a few pixels at
        // its sharp turns, which the spans do not copy: most columns agree
        // within 3 pixels (at 1.5 pixels per point about three in four).
        const auto accent = [](const Picture& p, int x, int y) {
            const auto* c = p.at(x, y);
            return c[2] > 90 && c[2] > c[0] + 60;
        };
        int agreeing = 0;
        int traced = 0;
        for (int x = area.x0 + 1; x < area.x1 - 1; ++x) {
            std::optional<int> top[2];
            std::optional<int> bottom[2];
            for (int y = area.y0; y < area.y1; ++y) {
                for (int k = 0; k < 2; ++k) {
                    if (!accent(k == 0 ? columns : reference, x, y)) continue;
                    if (!top[k]) top[k] = y;
                    bottom[k] = y;
                }
            }
            ASSERT_EQ(top[0].has_value(), top[1].has_value()) << x;
            if (!top[0]) continue;
            ++traced;
            agreeing += std::abs(*top[0] - *top[1]) <= 3 && std::abs(*bottom[0] - *bottom[1]) <= 3 ? 1 : 0;
        }
        std::printf("scale %.1f: %d of %d columns span the same heights within 3 pixels\n", scale, agreeing, traced);
        EXPECT_GT(traced, area.x1 - area.x0 - 4);
        EXPECT_GE(agreeing * 3, traced * 2);
    }
}

TEST_F(EditorWindowTest, WithoutAContextTheFailureIsLoggedAndNothingOpens) {
    const fs::path log = fs::path(TARNWICK_TEST_OUTPUT_DIR) / "editor_window_test.log";
    fs::remove(log);
    init_logging_for_test(log.string());
    refuse_gl_context_for_test(true);
    EditorWindowHandle handle = open();
    refuse_gl_context_for_test(false);
    init_logging_for_test(std::nullopt);

    EXPECT_FALSE(handle);
    EXPECT_FALSE(editor_->editor_state()->open());
    EXPECT_TRUE(children().empty());
    const std::string text = read_text(log);
    EXPECT_NE(text.find("[error] oops! the gpu backend couldn't initialize! \n "
                        "the editor window's OpenGL 3.2 context was not available\n"),
              std::string::npos)
        << text;
    // Nothing else is harmed: the next opening works.
    EXPECT_TRUE(open());
}

TEST(RendererFailureText, ReadsAsTheLogExpects) {
    EXPECT_EQ(renderer_failure_message(CONTEXT_UNAVAILABLE_TEXT),
              "oops! the gpu backend couldn't initialize! \n the editor window's OpenGL 3.2 context was not available");
    EXPECT_EQ(
        renderer_failure_message(painter_error_text("shader failed")),
        "oops! the gpu backend couldn't initialize! \n Error occurred when initializing painter: \n shader failed");
}

struct RepaintCase {
    const char* name;
    std::optional<int> schedule_ms;  // relative to now
    RepaintRequest request;
    bool paint;
    std::optional<int> schedule_after_ms;
};

constexpr auto NOW = RepaintRequest::Kind::Now;
constexpr auto AFTER = RepaintRequest::Kind::After;
constexpr auto NOTHING = RepaintRequest::Kind::Nothing;

const RepaintCase REPAINT_CASES[] = {
    {"nothing scheduled, nothing asked", std::nullopt, {NOTHING, {}}, false, std::nullopt},
    {"asked now", std::nullopt, {NOW, {}}, true, std::nullopt},
    {"due schedule paints and clears", -1, {NOTHING, {}}, true, std::nullopt},
    {"schedule due exactly now", 0, {NOTHING, {}}, true, std::nullopt},
    {"due schedule wins over a delay", 0, {AFTER, 300ms}, true, std::nullopt},
    {"pending schedule kept when nothing asked", 100, {NOTHING, {}}, false, 100},
    {"asked now clears a pending schedule", 100, {NOW, {}}, true, std::nullopt},
    {"delay schedules", std::nullopt, {AFTER, 250ms}, false, 250},
    {"delay replaces a later schedule", 400, {AFTER, 250ms}, false, 250},
    {"delay replaces an earlier schedule", 100, {AFTER, 250ms}, false, 250},
};

TEST(RepaintRule, Table) {
    const auto now = EditorClock::now();
    const auto at = [&](std::optional<int> ms) -> std::optional<EditorClock::time_point> {
        if (!ms) return std::nullopt;
        return now + std::chrono::milliseconds(*ms);
    };
    for (const auto& c : REPAINT_CASES) {
        SCOPED_TRACE(c.name);
        const RepaintDecision decision = decide_repaint(at(c.schedule_ms), now, c.request);
        EXPECT_EQ(decision.paint, c.paint);
        EXPECT_EQ(decision.schedule, at(c.schedule_after_ms));
    }
}

TEST(RepaintRule, ADelayPastTheClocksEndLeavesTheScheduleAlone) {
    const auto now = EditorClock::time_point::max() - 1ms;
    const auto pending = std::optional(now + 500us);
    const RepaintDecision decision = decide_repaint(pending, now, {AFTER, 2ms});
    EXPECT_FALSE(decision.paint);
    EXPECT_EQ(decision.schedule, pending);
}

struct SizeCase {
    EditorSize logical;
    float scale;
    PixelSize pixels;
};

constexpr std::int32_t MAX_PIXELS = std::numeric_limits<std::int32_t>::max();

const SizeCase SIZE_CASES[] = {
    {{260.0f, 360.0f}, 1.0f, {260, 360}},
    {{260.0f, 360.0f}, 1.5f, {390, 540}},
    {{260.0f, 360.0f}, 1.25f, {325, 450}},
    {{261.0f, 361.0f}, 1.5f, {392, 542}},  // 391.5 and 541.5 round up
    {{260.0f, 360.0f}, 0.0f, {0, 0}},
    {{-5.0f, 360.0f}, 1.0f, {0, 360}},
    {{3.0e9f, 360.0f}, 1.0f, {MAX_PIXELS, 360}},
    {{260.0f, 360.0f}, std::numeric_limits<float>::infinity(), {MAX_PIXELS, MAX_PIXELS}},
    {{260.0f, 360.0f}, std::numeric_limits<float>::quiet_NaN(), {0, 0}},
};

TEST(WindowPixelSize, RoundsAndLimitsEachDimension) {
    for (const auto& c : SIZE_CASES) {
        SCOPED_TRACE(testing::Message() << c.logical.width << "x" << c.logical.height << " at " << c.scale);
        EXPECT_EQ(window_pixel_size(c.logical, c.scale), c.pixels);
    }
}

TEST(InputCollector, AClickWithinOneFrameIsDownForOneFrame) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    InputCollector input;
    input.pointer_moved(30.0f, 45.0f);
    input.button(ImGuiMouseButton_Left, true);
    input.button(ImGuiMouseButton_Left, false);
    EXPECT_TRUE(input.apply_to(io, 1.5f));
    EXPECT_TRUE(io.MouseDown[ImGuiMouseButton_Left]);
    EXPECT_FLOAT_EQ(io.MousePos.x, 20.0f);
    EXPECT_FLOAT_EQ(io.MousePos.y, 30.0f);
    EXPECT_FALSE(input.apply_to(io, 1.5f));
    EXPECT_FALSE(io.MouseDown[ImGuiMouseButton_Left]);
    ImGui::DestroyContext(context);
}

}  // namespace
