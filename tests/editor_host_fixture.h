// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// What the editor tests that embed the built module's editor in an X window
// share: a parent window on the test's own X connection at the screen's
// corner, pointer drags through XTest, the editor's picture read back from the
// server, its paints seen as the server's damage reports, and its CPU time
// while the parent is unmapped. Frames run on real time, as in a host, from
// each test's loop_iteration every 15 ms.
//
// Include it after the plug-in standards' headers: Xlib's macros (None, Bool,
// Status) clash with names in them.
#pragma once

#include "default_editor_picture.h"
#include "test_picture.h"
#include "x_window_tree.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

constexpr int DRAG_STEP = 8;
constexpr int DRAG_STEPS = 5;  // 40 px up
// Where the editor is not: frames then run without input.
constexpr Point AWAY{400, 500};

// A rectangle [x0, x1) × [y0, y1) of the default picture.
struct PictureArea {
    const char* name;
    int x0, y0, x1, y1;
};
constexpr PictureArea SCOPE_AREA{"scope", 10, 41, 250, 141};
constexpr PictureArea CURVE_AREA{"curve", 116, 235, 196, 315};
constexpr PictureArea GAIN_AREA{"gain knob", 24, 170, 76, 222};
constexpr PictureArea CLIP_AMOUNT_AREA{"clip amount knob", 132, 170, 184, 222};
constexpr PictureArea SOFTNESS_AREA{"softness knob", 24, 249, 76, 301};

inline int differing_pixels(const Picture& a, const Picture& b, const PictureArea& r) {
    return a.differing(b, r.x0, r.y0, r.x1, r.y1);
}

// The brightest grey near the point of a knob's track at value `v`: the value
// arc's colour there when the knob shows v or more, the track's below it.
inline int knob_track_brightness(const Picture& picture, Point knob, float v) {
    const float angle = 2.3561945f + v * 4.712389f;
    const int x = static_cast<int>(std::floor(static_cast<float>(knob.x) + 24.0f * std::cos(angle)));
    const int y = static_cast<int>(std::floor(static_cast<float>(knob.y) + 24.0f * std::sin(angle)));
    int brightest = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) brightest = std::max(brightest, int{picture.at(x + dx, y + dy)[0]});
    }
    return brightest;
}
constexpr int TRACK_GREY = 60;

// Whether the editor window painted since the last call: every presented
// picture damages the window on the server.
class PaintWatch {
public:
    PaintWatch(Display* display, Window window) : display_(display) {
        int error_base = 0;
        int major = 1;
        int minor = 1;
        if (XDamageQueryExtension(display, &event_base_, &error_base) == 0 ||
            XDamageQueryVersion(display, &major, &minor) == 0) {
            ADD_FAILURE() << "no DAMAGE extension";
            return;
        }
        damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
        XSync(display, False);
    }
    ~PaintWatch() {
        if (damage_ == 0) return;
        // At once: the server drops the object itself with the window.
        XDamageDestroy(display_, damage_);
        XSync(display_, False);
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    bool painted() {
        XSync(display_, False);
        bool damaged = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == event_base_ + XDamageNotify) damaged = true;
        }
        if (damaged) XDamageSubtract(display_, damage_, 0, 0);
        XSync(display_, False);
        return damaged;
    }

private:
    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
};

inline int mask_shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

inline Picture read_window(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    Picture picture{attributes.width, attributes.height, {}};
    picture.rgba.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    const int red = mask_shift(image->red_mask);
    const int green = mask_shift(image->green_mask);
    const int blue = mask_shift(image->blue_mask);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.rgba.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> red));
            picture.rgba.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> green));
            picture.rgba.push_back(static_cast<std::uint8_t>((pixel & image->blue_mask) >> blue));
            picture.rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return picture;
}

// The test's own X connection with a parent window at the screen's corner,
// so window and screen coordinates agree for XTest.
class ParentWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        parent_ = XCreateSimpleWindow(display_, XDefaultRootWindow(display_), 0, 0, 520, 600, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    void TearDown() override {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    [[nodiscard]] std::vector<Window> children() const { return child_windows(display_, parent_); }

    [[nodiscard]] Picture read_editor() {
        const auto windows = children();
        if (windows.size() != 1) {
            ADD_FAILURE() << windows.size() << " child windows";
            return {};
        }
        XSync(display_, False);
        return read_window(display_, windows[0]);
    }

    // One iteration of a host's event loop, supplied by each test.
    virtual void loop_iteration() = 0;

    void run_loop(int iterations) {
        for (int i = 0; i < iterations; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            loop_iteration();
        }
    }

    void move_pointer(Point to) {
        XTestFakeMotionEvent(display_, XDefaultScreen(display_), to.x, to.y, CurrentTime);
        XSync(display_, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

    // Press on the Gain knob, move up 40 px in steps, release; frames in
    // between. `held` runs after the last step, before the release.
    void drag_gain_up(const std::function<void()>& held = {}) {
        move_pointer(GAIN_KNOB);
        run_loop(3);
        button(true);
        run_loop(3);
        for (int step = 1; step <= DRAG_STEPS; ++step) {
            move_pointer({GAIN_KNOB.x, GAIN_KNOB.y - DRAG_STEP * step});
            run_loop(2);
        }
        if (held) held();
        button(false);
        run_loop(3);
    }

    // The editor settled with the pointer elsewhere and nothing new to show.
    Picture settle_away() {
        move_pointer(AWAY);
        run_loop(20);
        return read_editor();
    }

    // After `change` from the host's side and two frames, each region shows
    // something else and nothing else changed.
    void expect_two_frames_show(const std::function<void()>& change, std::initializer_list<PictureArea> changed) {
        const Picture before = settle_away();
        change();
        run_loop(2);
        const Picture after = read_editor();
        for (const PictureArea& region : changed) EXPECT_GT(differing_pixels(before, after, region), 20) << region.name;
        const int everywhere = differing_pixels(before, after, {"window", 0, 0, 260, 360});
        int expected = 0;
        for (const PictureArea& region : changed) expected += differing_pixels(before, after, region);
        EXPECT_EQ(everywhere, expected) << "pixels changed outside the regions that show the change";
    }

    // With the pointer away and nothing new, no paint for a second.
    void expect_idle_second() {
        settle_away();
        PaintWatch watch(display_, children().at(0));
        run_loop(3);
        (void)watch.painted();  // forget what the settling left, if anything
        run_loop(67);
        EXPECT_FALSE(watch.painted()) << "painted with nothing new to show";
    }

    // The whole process's CPU time in the loop's iterations, after `audio`
    // each time; sleeps and the audio itself are not counted. Mesa's llvmpipe
    // paints on threads of its own, hence the process's time. A window that
    // is not viewable reports no damage: its paints show only as CPU time.
    std::chrono::nanoseconds frames_cpu(int iterations, const std::function<void(int)>& audio) {
        std::chrono::nanoseconds spent{0};
        for (int i = 0; i < iterations; ++i) {
            audio(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            const auto start = process_cpu_time();
            loop_iteration();
            spent += process_cpu_time() - start;
        }
        return spent;
    }

    // Audio flows and frames run while the parent is seen, then unmapped, then
    // mapped again; `set_gain` sets the Gain to 0.8 from the host's side while
    // it is unmapped. Hidden frames must cost a fraction of painted ones, and
    // the first two frames after the map must show the new Gain.
    void expect_rest_while_parent_unmapped(const std::function<void(int)>& audio,
                                           const std::function<void()>& set_gain) {
        constexpr int FRAMES = 40;
        run_loop(5);
        EXPECT_LT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), TRACK_GREY + 20);
        const auto seen = frames_cpu(FRAMES, audio);
        XUnmapWindow(display_, parent_);
        XSync(display_, False);
        const auto hidden = frames_cpu(FRAMES, audio);
        // Painting costs milliseconds with software GL; a hidden frame reads
        // events and drains the scope.
        EXPECT_LT(hidden * 4, seen) << "CPU in " << FRAMES << " frames: seen " << seen.count() / 1000 << " µs, hidden "
                                    << hidden.count() / 1000 << " µs";
        set_gain();
        run_loop(3);
        XMapWindow(display_, parent_);
        XSync(display_, False);
        run_loop(2);
        EXPECT_GT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), 150)
            << "two frames after the map, the Gain set while hidden is not shown";
    }

    static std::chrono::nanoseconds process_cpu_time() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    static bool readable(int fd) {
        pollfd poll_fd{fd, POLLIN, 0};
        return poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & POLLIN) != 0;
    }

    Display* display_ = nullptr;
    Window parent_ = 0;
};

// Each block a little quieter than the one before, so every frame has a new
// scope to paint.
inline float changing_amplitude(int block) { return 1.5f - 0.01f * static_cast<float>(block % 50); }
