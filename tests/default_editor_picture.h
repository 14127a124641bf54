// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's default picture at 260 × 360 and where its knobs sit, shared
// by the tests that open the editor through a host's window.
#pragma once

#include "test_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

// Where the default layout puts things, in window pixels at scale 1.
struct Point {
    int x;
    int y;
};
constexpr Point GAIN_KNOB{50, 196};
constexpr Point CLIP_AMOUNT_KNOB{158, 196};
constexpr Point SOFTNESS_KNOB{50, 274};

// What the default editor shows at 260 × 360, checked region by region.
inline void expect_default_picture(const Picture& picture) {
    ASSERT_EQ(picture.width, 260);
    ASSERT_EQ(picture.height, 360);
    // The black background: corners, the gaps between sections, the bottom strip.
    for (const auto& [x, y] : {Point{0, 0}, {259, 0}, {0, 359}, {259, 359}, {130, 3}, {130, 37}, {130, 225}}) {
        EXPECT_TRUE(picture.black(x, y)) << x << "," << y;
    }
    EXPECT_EQ(picture.lit(0, 330, 260, 360), 0) << "the strip below the content";
    // The heading: bright glyph pixels between y = 8 and 32, centred.
    int heading = 0;
    int min_x = 260;
    int max_x = 0;
    for (int y = 8; y < 32; ++y) {
        for (int x = 0; x < 260; ++x) {
            if (picture.at(x, y)[0] > 60) {
                ++heading;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
        }
    }
    EXPECT_GT(heading, 50);
    EXPECT_NEAR((min_x + max_x) / 2.0, 130.0, 4.0);
    // The scope: its dark background fills the whole area.
    EXPECT_EQ(picture.lit(16, 46, 245, 138), (245 - 16) * (138 - 46)) << "the scope area";
    // The knobs' bodies around their centres.
    for (const Point& knob : {GAIN_KNOB, CLIP_AMOUNT_KNOB, SOFTNESS_KNOB}) {
        EXPECT_EQ(picture.lit(knob.x - 4, knob.y - 4, knob.x + 5, knob.y + 5), 81) << knob.x << "," << knob.y;
    }
    // The transfer curve: its background, and the accent-coloured trace on it.
    EXPECT_EQ(picture.lit(122, 240, 193, 310), (193 - 122) * (310 - 240)) << "the curve area";
    int trace = 0;
    for (int y = 236; y < 316; ++y) {
        for (int x = 117; x < 198; ++x) {
            const auto* p = picture.at(x, y);
            if (p[2] > 60 && p[2] > p[0] + 40) ++trace;
        }
    }
    EXPECT_GT(trace, 40) << "the curve's trace";
}
