// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's displays, look and layout in a headless ImGui context, read
// back from the draw lists.
#include "editor/editor_layout.h"
#include "editor/editor_style.h"
#include "editor/param_knob.h"
#include "editor/scope_view.h"
#include "editor/transfer_curve_view.h"
#include "imgui_headless.h"
#include "lib/clipper_params.h"
#include "lib/decibels.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---- The palette and the style -----------------------------------------------------

TEST(EditorStyle, PackedColoursUseImGuiLayout) {
    // The packed values go into vertex colours as they are, so their byte order has to be the one
    // ImGui uses.
    EXPECT_EQ(rgba(1, 2, 3, 4), IM_COL32(1, 2, 3, 4));
    // CLIP_SHADING and ACCENT share red, green and blue and differ in alpha alone. That difference
    // is what lets the tests below tell the shading from the output trace.
    EXPECT_EQ(CLIP_SHADING, IM_COL32(0, 92, 128, 60));
    EXPECT_EQ(ACCENT, IM_COL32(0, 92, 128, 255));
}

// Fonts are loaded at their size in pixels and scaled back to points when drawn. At 1.5 pixels per
// point the body font is loaded at 13 * 1.5 = 19.5 pixels, and the global scale must bring it back
// to 13 points.
TEST(EditorStyle, SetsSpacingPointerRulesAndFonts) {
    struct Case {
        float pixels_per_point;
        float body_pixels;
    };
    for (const Case c : {Case{1.0f, 13.0f}, Case{1.5f, 19.5f}, Case{2.0f, 26.0f}}) {
        SCOPED_TRACE(c.pixels_per_point);
        // A new context becomes current only when there is no current one, so the destroy at the
        // end of the loop body is what lets the next round style its own context.
        ImGuiContext* context = ImGui::CreateContext();
        apply_editor_style(c.pixels_per_point);
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_EQ(io.MouseDragThreshold, 6.0f);
        EXPECT_EQ(io.MouseDoubleClickTime, 0.3f);
        // A null name keeps ImGui from writing its settings file to disk.
        EXPECT_EQ(io.IniFilename, nullptr);
        EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 8.0f);
        EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 3.0f);
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_Text].x, 140.0f / 255.0f);
        ASSERT_EQ(io.Fonts->ConfigData.Size, 2);
        EXPECT_EQ(io.Fonts->ConfigData[0].SizePixels, c.body_pixels);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Fetching the texture builds the atlas, which has to happen before the FontSize of the
        // loaded fonts can be read.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        EXPECT_FLOAT_EQ(body_font()->FontSize * io.FontGlobalScale, 13.0f);
        EXPECT_FLOAT_EQ(heading_font()->FontSize * io.FontGlobalScale, 18.0f);
        EXPECT_EQ(io.FontDefault, body_font());
        ImGui::DestroyContext(context);  // must not free the module's font bytes
    }
}

// ---- Scope view ----------------------------------------------------------------------

Painted paint_scope(Ui& ui, const std::vector<ScopeSample>& history, float threshold) {
    // The captured picture is kept outside the frame so that it can be examined once the frame has
    // ended. The view starts at the origin, so positions read back need no offset.
    Painted painted;
    ui.frame([&] { painted = capture([&] { scope_view(history, ImVec2(240.0f, 100.0f), threshold); }); });
    return painted;
}

TEST(ScopeView, ThresholdLinesFollowTheClipAmount) {
    struct Case {
        float clip_db;
        float upper_y, lower_y;
    };
    for (const Case c : {Case{0.0f, 4.55f, 95.45f}, Case{-6.0f, 27.22f, 72.78f}, Case{-24.0f, 47.13f, 52.87f}}) {
        SCOPED_TRACE(c.clip_db);
        Ui ui;
        const Painted painted = paint_scope(ui, {}, db_to_gain(c.clip_db));
        const auto guides = painted.runs_of(WIDGET_FILL);
        ASSERT_EQ(guides.size(), 1u);
        // Both lines land in one run of the same colour, four vertices to a line. The second
        // argument of stroke is the first vertex to read and the third the number of segments, so
        // the lower line starts at vertex 4.
        ASSERT_EQ(guides[0].positions.size(), 8u);
        const Stroke upper = stroke(guides[0], 0, 1);
        const Stroke lower = stroke(guides[0], 4, 1);
        expect_near(upper.points.front(), ImVec2(0.0f, c.upper_y));
        expect_near(upper.points.back(), ImVec2(240.0f, c.upper_y));
        expect_near(lower.points.front(), ImVec2(0.0f, c.lower_y));
        expect_near(lower.points.back(), ImVec2(240.0f, c.lower_y));
        EXPECT_NEAR(upper.width, 1.0f, WIDTH_TOLERANCE);
        EXPECT_NEAR(lower.width, 1.0f, WIDTH_TOLERANCE);
    }
}

// A trace needs two samples to make a segment. With none or one, the runs must stop at the
// background, the zero line and the threshold lines, in that paint order.
TEST(ScopeView, WithoutTwoSamplesPaintsOnlyBackgroundAndLines) {
    for (const std::vector<ScopeSample>& history :
         {std::vector<ScopeSample>{}, std::vector<ScopeSample>{{0.5f, 0.4f}}}) {
        SCOPED_TRACE(history.size());
        Ui ui;
        const auto runs = paint_scope(ui, history, 1.0f).runs();
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].colour, EXTREME_BACKGROUND);
        const Box background = bounds(runs[0].positions);
        expect_near(background.min, ImVec2(0.0f, 0.0f));
        expect_near(background.max, ImVec2(240.0f, 100.0f));
        EXPECT_EQ(runs[1].colour, FAINT_FILL);
        const Stroke zero = stroke(runs[1], 0, 1);
        expect_near(zero.points.front(), ImVec2(0.0f, 50.0f));
        expect_near(zero.points.back(), ImVec2(240.0f, 50.0f));
        EXPECT_EQ(runs[2].colour, WIDGET_FILL);
    }
}

// Up to one sample per pixel column (240 at one pixel per point), every sample.
TEST(ScopeView, MeshHasOneUnsharedQuadPerNeighbourPair) {
    for (const std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{100}, std::size_t{240}}) {
        SCOPED_TRACE(n);
        Ui ui;
        std::vector<ScopeSample> history(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The amplitude of 1.5 takes the longer histories past the visible 1.1, so the input
            // trace is also checked where it is held at the edge. The output is clipped at the
            // same 0.5 that is passed as the threshold.
            const float input = std::sin(static_cast<float>(i) * 0.01f) * 1.5f;
            history[i] = {input, std::clamp(input, -0.5f, 0.5f)};
        }
        const Painted painted = paint_scope(ui, history, 0.5f);
        const auto shading = painted.runs_of(CLIP_SHADING);
        ASSERT_EQ(shading.size(), 1u);
        EXPECT_EQ(shading[0].positions.size(), 4 * (n - 1));
        // The index buffer covers the whole picture, so the shading's share is found through the
        // colour of the vertices the indices point to. Two triangles per quad make six indices for
        // every pair of neighbours.
        const auto shading_indices = std::count_if(painted.indices.begin(), painted.indices.end(), [&](ImDrawIdx i) {
            return painted.vertices[i].col == CLIP_SHADING;
        });
        EXPECT_EQ(static_cast<std::size_t>(shading_indices), 6 * (n - 1));

        // Input trace: the guide run after the shading; oldest left, newest right.
        const auto guides = painted.runs_of(WIDGET_FILL);
        ASSERT_EQ(guides.size(), 2u);
        const Stroke input = stroke(guides[1], 0, n - 1);
        EXPECT_NEAR(input.width, 1.0f, WIDTH_TOLERANCE);
        const float dx = 240.0f / static_cast<float>(n - 1);
        // For short histories some of these indices coincide: with n = 2 they are 0, 1, 1, 1. None
        // goes past n - 1.
        for (const std::size_t i : {std::size_t{0}, std::size_t{1}, n / 2, n - 1}) {
            EXPECT_NEAR(input.points[i].x, static_cast<float>(i) * dx, NEAR);
            EXPECT_NEAR(input.points[i].y, scope_y(history[i].input, 0.0f, 100.0f), NEAR);
        }
        const auto outputs = painted.runs_of(ACCENT);
        ASSERT_EQ(outputs.size(), 1u);
        const Stroke output = stroke(outputs[0], 0, n - 1);
        EXPECT_NEAR(output.width, 1.5f, WIDTH_TOLERANCE);
        EXPECT_NEAR(output.points.back().x, 240.0f, NEAR);
        EXPECT_NEAR(output.points.back().y, scope_y(history.back().output, 0.0f, 100.0f), NEAR);
    }
}

// More samples than pixel columns: one shading quad and one span per trace in
// each column. Each span covers every height its trace reaches in the column
// (a one-sample peak included), reaching no further than the samples within
// half a stroke of it and the stroke itself; the shading holds the gap between
// the traces at the column's centre.
TEST(ScopeView, ManySamplesDrawOneSpanPerPixelColumnKeepingEveryPeak) {
    struct Case {
        float pixels_per_point;
        std::size_t n;
    };
    // 241 samples are the first count above the 240 columns at one pixel per point. At 1.5 pixels
    // per point there are 360 columns, so the history must be longer than that for the same way of
    // drawing.
    for (const Case c : {Case{1.0f, 241}, Case{1.0f, SCOPE_HISTORY_LENGTH}, Case{1.5f, SCOPE_HISTORY_LENGTH}}) {
        SCOPED_TRACE(testing::Message() << c.pixels_per_point << " px/pt, " << c.n << " samples");
        Ui ui;
        Ui::io().DisplayFramebufferScale = ImVec2(c.pixels_per_point, c.pixels_per_point);
        std::vector<ScopeSample> history(c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            const float input = std::sin(static_cast<float>(i) * 0.05f) * 1.5f;
            history[i] = {input, std::clamp(input, -0.5f, 0.5f)};
        }
        // 1.05 lies just inside the visible 1.1, so the peak's height is not cut off by the edge.
        // With 241 samples it sits at index 80, where the sine is near -1.14, so losing this one
        // sample would show clearly.
        history[c.n / 3] = {1.05f, 0.5f};  // a one-sample peak
        const Painted painted = paint_scope(ui, history, 0.5f);
        const auto columns = static_cast<std::size_t>(240.0f * c.pixels_per_point);
        const auto shading = painted.runs_of(CLIP_SHADING);
        ASSERT_EQ(shading.size(), 1u);
        ASSERT_EQ(shading[0].positions.size(), 4 * columns);
        const auto guides = painted.runs_of(WIDGET_FILL);
        const auto outputs = painted.runs_of(ACCENT);
        ASSERT_EQ(guides.size(), 2u);
        ASSERT_EQ(outputs.size(), 1u);
        // The spans are references into guides and outputs, which therefore have to outlive this
        // table. The member pointer selects the sample field that belongs to the trace.
        const struct {
            const std::vector<ImVec2>& spans;
            float ScopeSample::*value;
            float stroke;
        } traces[] = {{guides[1].positions, &ScopeSample::input, 1.0f},
                      {outputs[0].positions, &ScopeSample::output, 1.5f}};
        const float dx = 240.0f / static_cast<float>(c.n - 1);
        for (const auto& trace : traces) {
            ASSERT_EQ(trace.spans.size(), 4 * columns);
            for (std::size_t k = 0; k < columns; ++k) {
                // Column k owns the four vertices from 4 * k on.
                const Box span = bounds({trace.spans.begin() + static_cast<std::ptrdiff_t>(4 * k),
                                         trace.spans.begin() + static_cast<std::ptrdiff_t>(4 * k + 4)});
                EXPECT_NEAR(span.max.x - span.min.x, 1.0f / c.pixels_per_point, 1e-4f);
                // Within the heights of the samples that bracket the column or
                // lie within half a stroke of its centre.
                const float centre = (span.min.x + span.max.x) * 0.5f;
                // Half a stroke can be wider than half a column. At one pixel per point the output
                // trace reaches 0.75 points from the centre and the column 0.5, so samples just
                // outside the column may still raise or lower the span.
                const float reach_left = std::min(span.min.x, centre - trace.stroke * 0.5f);
                const float reach_right = std::max(span.max.x, centre + trace.stroke * 0.5f);
                // Screen y grows downwards, so the highest point reached is the smallest y and the
                // lowest is the largest.
                float high = FLT_MAX;
                float low = -FLT_MAX;
                for (std::size_t i = 0; i < c.n; ++i) {
                    const float x = static_cast<float>(i) * dx;
                    // Samples less than one spacing beyond the reach stay in, because the line
                    // drawn between them and their neighbour inside passes through the reach.
                    if (x <= reach_left - dx || x >= reach_right + dx) continue;
                    const float y = scope_y(history[i].*trace.value, 0.0f, 100.0f);
                    high = std::min(high, y);
                    low = std::max(low, y);
                    // Samples outside the column only widen the limits checked after this loop.
                    // Those inside it must also be covered by the span, with half a stroke to
                    // spare above and below.
                    if (x < span.min.x || x > span.max.x) continue;
                    ASSERT_LE(span.min.y, y - trace.stroke * 0.5f + NEAR) << k;
                    ASSERT_GE(span.max.y, y + trace.stroke * 0.5f - NEAR) << k;
                }
                EXPECT_GE(span.min.y, high - trace.stroke * 0.5f - NEAR) << k;
                EXPECT_LE(span.max.y, low + trace.stroke * 0.5f + NEAR) << k;
            }
        }
        const Box peak_column = [&] {
            const float x = static_cast<float>(c.n / 3) * dx;
            // The last sample lies at x = 240, which would give an index one past the last column,
            // hence the limit.
            const auto column = std::min(static_cast<std::size_t>(x * c.pixels_per_point), columns - 1);
            return bounds({guides[1].positions.begin() + static_cast<std::ptrdiff_t>(4 * column),
                           guides[1].positions.begin() + static_cast<std::ptrdiff_t>(4 * column + 4)});
        }();
        // A value of 1.05 is drawn at 50 - 1.05 * 45.45 = 2.27, and half of the one-point stroke
        // brings the top of the span to 1.77.
        EXPECT_NEAR(peak_column.min.y, scope_y(1.05f, 0.0f, 100.0f) - 0.5f, NEAR) << "the peak is lost";
        for (std::size_t k = 0; k < columns; k += 17) {
            const float centre = (static_cast<float>(k) + 0.5f) / c.pixels_per_point;
            // The column's centre is turned into a fractional sample index, and the height is
            // interpolated between the two samples around it. The centre stays left of x = 240, so
            // i + 1 is still inside the history.
            const float f = centre / dx;
            const auto i = static_cast<std::size_t>(f);
            const float t = f - static_cast<float>(i);
            const auto at = [&](float ScopeSample::*value) {
                const float a = scope_y(history[i].*value, 0.0f, 100.0f);
                return a + (scope_y(history[i + 1].*value, 0.0f, 100.0f) - a) * t;
            };
            const auto& v = shading[0].positions;
            EXPECT_NEAR(v[4 * k].y, at(&ScopeSample::input), 1e-3f) << k;
            EXPECT_NEAR(v[4 * k + 3].y, at(&ScopeSample::output), 1e-3f) << k;
        }
    }
}

// Values of 0.55 are half of the visible 1.1 and land halfway between centre and edge, at 25 and
// 75. The corners run along the input from left to right and back along the output.
TEST(ScopeView, QuadSpansTheTracesAndClampsToTheEdges) {
    Ui ui;
    const Painted painted = paint_scope(ui, {{2.0f, 0.55f}, {-5.0f, -0.55f}}, 0.5f);
    const auto shading = painted.runs_of(CLIP_SHADING);
    ASSERT_EQ(shading.size(), 1u);
    const auto& v = shading[0].positions;
    ASSERT_EQ(v.size(), 4u);
    expect_near(v[0], ImVec2(0.0f, 0.0f));      // input 2.0, beyond +1.1: top edge
    expect_near(v[1], ImVec2(240.0f, 100.0f));  // input -5.0: bottom edge
    expect_near(v[2], ImVec2(240.0f, 75.0f));   // output -0.55
    expect_near(v[3], ImVec2(0.0f, 25.0f));     // output 0.55
    const std::vector<ImDrawIdx> expected{0, 1, 2, 0, 2, 3};
    std::vector<ImDrawIdx> quad_indices;
    for (const ImDrawIdx i : painted.indices) {
        if (painted.vertices[i].col == CLIP_SHADING) quad_indices.push_back(i);
    }
    ASSERT_EQ(quad_indices.size(), 6u);
    // Other shapes come before the quad in the vertex buffer, so its indices are compared relative
    // to its own first vertex.
    const ImDrawIdx first = *std::min_element(quad_indices.begin(), quad_indices.end());
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(quad_indices[k] - first, expected[k]);
}

// ---- Transfer curve -----------------------------------------------------------------------

Stroke paint_curve(Ui& ui, float threshold, float softness) {
    Painted painted;
    ui.frame([&] { painted = capture([&] { transfer_curve_view(ImVec2(80.0f, 80.0f), threshold, softness); }); });
    const auto curve = painted.runs_of(ACCENT);
    EXPECT_EQ(curve.size(), 1u);
    // ASSERT macros need a function that returns void, so a missing curve is reported above and an
    // empty stroke handed back. The caller's check of the point count then ends the test.
    if (curve.size() != 1) return {};
    return stroke(curve[0], 0, TRANSFER_CURVE_POINTS - 1);
}

TEST(TransferCurveView, ShapeDependsOnSoftnessOnly) {
    struct Case {
        float softness;
        ImVec2 first, k12, k32, k52, last;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 65.0f}, {15.0f, 65.0f}, {40.0f, 40.0f}, {65.0f, 15.0f}, {80.0f, 15.0f}},
        {0.5f, {0.0f, 64.02f}, {15.0f, 62.02f}, {40.0f, 40.0f}, {65.0f, 17.98f}, {80.0f, 15.98f}},
        {1.0f, {0.0f, 63.04f}, {15.0f, 59.04f}, {40.0f, 40.0f}, {65.0f, 20.96f}, {80.0f, 16.96f}},
    };
    for (const Case& c : cases) {
        for (const float threshold : {1.0f, db_to_gain(-6.0f), db_to_gain(-24.0f), 0.000001f}) {
            SCOPED_TRACE(testing::Message() << "softness " << c.softness << ", threshold " << threshold);
            Ui ui;
            const Stroke curve = paint_curve(ui, threshold, c.softness);
            // 65 points over 80 points of width are 1.25 apart, so index 12 is x = 15 and index 52
            // is x = 65, the two corners of the hard curve.
            ASSERT_EQ(curve.points.size(), 65u);
            EXPECT_NEAR(curve.width, 1.5f, WIDTH_TOLERANCE);
            expect_near(curve.points[0], c.first);
            expect_near(curve.points[12], c.k12);
            expect_near(curve.points[32], c.k32);
            expect_near(curve.points[52], c.k52);
            expect_near(curve.points[64], c.last);
            for (std::size_t k = 0; k < 65; ++k) {  // point-symmetric about the centre
                EXPECT_NEAR(curve.points[k].x + curve.points[64 - k].x, 80.0f, NEAR);
                EXPECT_NEAR(curve.points[k].y + curve.points[64 - k].y, 80.0f, NEAR);
            }
        }
    }
}

// The diagonal marks output equal to input. Screen y grows downwards, so it starts at the bottom
// left, (0, 80), and ends at the top right.
TEST(TransferCurveView, ReferenceLineRunsCornerToCorner) {
    Ui ui;
    Painted painted;
    ui.frame([&] { painted = capture([] { transfer_curve_view(ImVec2(80.0f, 80.0f), 0.3f, 0.5f); }); });
    const auto runs = painted.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].colour, EXTREME_BACKGROUND);
    expect_near(bounds(runs[0].positions).max, ImVec2(80.0f, 80.0f));
    ASSERT_EQ(runs[1].colour, FAINT_FILL);
    const Stroke reference = stroke(runs[1], 0, 1);
    expect_near(reference.points.front(), ImVec2(0.0f, 80.0f));
    expect_near(reference.points.back(), ImVec2(80.0f, 0.0f));
    EXPECT_NEAR(reference.width, 1.0f, WIDTH_TOLERANCE);
}

// ---- Clipped out ---------------------------------------------------------------------------

TEST(EditorWidgets, ClippedOutPaintNothingButTakeTheirSpace) {
    ClipperParams params;
    struct NoSink final : GestureSink {
        void begin_gesture(const FloatParameter&) override {}
        void set_normalized(const FloatParameter&, float) override {}
        void end_gesture(const FloatParameter&) override {}
    } sink;
    // There are enough samples here for traces and shading, so an empty picture can't be put down
    // to an empty history.
    const std::vector<ScopeSample> history(100, ScopeSample{0.5f, 0.25f});
    struct Case {
        const char* name;
        float height;
        std::function<void()> widget;
    };
    const Case cases[] = {
        {"scope", 100.0f, [&] { scope_view(history, ImVec2(240.0f, 100.0f), 0.5f); }},
        {"curve", 80.0f, [] { transfer_curve_view(ImVec2(80.0f, 80.0f), 0.5f, 0.5f); }},
        {"knob", 48.0f, [&] { param_knob(params.gain, sink, KNOB_DIAMETER); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ui ui;
        float advanced = 0.0f;
        Painted painted;
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(0.0f, 1000.0f));  // below the 360-point window
            painted = capture(c.widget);
            advanced = ImGui::GetCursorScreenPos().y - 1000.0f;
        });
        EXPECT_TRUE(painted.vertices.empty());
        // The extra 3 points are the vertical item spacing that ImGui adds after an item, so the
        // knob moves the cursor by 48 + 3 = 51. Skipping that step when clipped would shift
        // whatever follows.
        EXPECT_EQ(advanced, c.height + 3.0f);
    }
}

// ---- Layout ---------------------------------------------------------------------------------

struct LayoutPicture {
    std::vector<Box> texts;     // the heading, then the labels
    std::vector<Box> displays;  // the scope, then the curve
    // Knobs appear in the order they are painted: gain, clip amount, softness.
    std::vector<ImVec2> knob_centres;
    std::vector<ColourRun> runs;
};

// Paints one frame of the whole layout over the full display and sorts the picture into items by
// colour. The order within a list is paint order, which the tests use to say which item is which.
LayoutPicture paint_layout(Ui& ui, ClipperParams& params, GestureSink& sink, float clip_threshold,
                           const ScopeHistory& history = {}) {
    Painted painted;
    ui.frame([&] {
        const ImVec2 size = Ui::io().DisplaySize;
        painted = capture([&] {
            editor_layout(ImVec2(0.0f, 0.0f), size, history, clip_threshold, params.softness.plain(),
                          {params.gain, params.clip_amount, params.softness}, sink);
        });
    });
    LayoutPicture picture;
    picture.runs = painted.runs();
    for (const ColourRun& text : painted.runs_of(TEXT_COLOUR)) picture.texts.push_back(bounds(text.positions));
    for (const ColourRun& display : painted.runs_of(EXTREME_BACKGROUND)) {
        picture.displays.push_back(bounds(display.positions));
    }
    // Each knob at rest: its value arc, then its pointer from the centre.
    for (const ColourRun& knob : painted.runs_of(FOREGROUND_REST)) {
        // The arc takes 48 segments of four vertices, so the pointer begins at vertex 192 and its
        // first point is the knob's centre.
        picture.knob_centres.push_back(stroke(knob, 4 * 48, 1).points.front());
    }
    return picture;
}

// The scope is centred, so its left edge is (260 - 240) / 2 = 10 or (300 - 240) / 2 = 30. A knob's
// centre lies a label, a gap and half a knob below its row's top: 156 + 13 + 3 + 24 = 196. The
// curve starts level with the top of the softness label, not with the knob.
TEST(EditorLayout, PlacesItemsTopToBottom) {
    struct Case {
        ImVec2 window;
        float scope_left;
    };
    // Heading 18 and labels 13 points high: Y1 = 8 + 18 + 15 + 100 + 15 = 156, Y2 = Y1 + 13 + 3 + 48 + 15 = 235.
    for (const Case c : {Case{{260.0f, 360.0f}, 10.0f}, Case{{300.0f, 400.0f}, 30.0f}}) {
        SCOPED_TRACE(c.window.x);
        Ui ui(c.window);
        ClipperParams params;
        RecordingSink sink;
        const LayoutPicture picture = paint_layout(ui, params, sink, 1.0f);
        ASSERT_EQ(picture.knob_centres.size(), 3u);
        ASSERT_EQ(picture.texts.size(), 4u);
        ASSERT_EQ(picture.displays.size(), 2u);
        // Text is measured by its glyphs' ink, which may pass the line box by a point or two.
        const Box& heading = picture.texts[0];
        EXPECT_NEAR(heading.centre_x(), c.window.x * 0.5f, 1.0f);
        EXPECT_GE(heading.min.y, 8.0f);
        EXPECT_LE(heading.max.y, 8.0f + 18.0f + 2.0f);
        expect_near(picture.displays[0].min, ImVec2(c.scope_left, 41.0f));
        expect_near(picture.displays[0].max, ImVec2(c.scope_left + 240.0f, 141.0f));
        // Rows stay at the left edge, whatever the width.
        expect_near(picture.knob_centres[0], ImVec2(50.0f, 156.0f + 13.0f + 3.0f + 24.0f));
        expect_near(picture.knob_centres[1], ImVec2(158.0f, 156.0f + 13.0f + 3.0f + 24.0f));
        expect_near(picture.knob_centres[2], ImVec2(50.0f, 235.0f + 13.0f + 3.0f + 24.0f));
        expect_near(picture.displays[1].min, ImVec2(116.0f, 235.0f));
        expect_near(picture.displays[1].max, ImVec2(196.0f, 315.0f));
        const float label_centres[] = {50.0f, 158.0f, 50.0f};
        const float label_tops[] = {156.0f, 156.0f, 235.0f};
        for (std::size_t i = 0; i < 3; ++i) {
            // Entry 0 is the heading, so the labels start at 1.
            const Box& label = picture.texts[i + 1];
            EXPECT_NEAR(label.centre_x(), label_centres[i], 1.0f);
            EXPECT_GE(label.min.y, label_tops[i]);
            EXPECT_LE(label.max.y, label_tops[i] + 13.0f + 2.0f);
        }
    }
}

TEST(EditorLayout, ZeroThresholdReachesTheDisplaysAsTheFloor) {
    Ui ui;
    ClipperParams params;
    RecordingSink sink;
    const LayoutPicture floored = paint_layout(ui, params, sink, 0.0f);
    const LayoutPicture unit = paint_layout(ui, params, sink, 1.0f);
    // Scope: background, zero line, then both threshold lines on the zero line.
    const auto scope_lines = std::find_if(floored.runs.begin(), floored.runs.end(),
                                          [](const ColourRun& run) { return run.colour == WIDGET_FILL; });
    ASSERT_NE(scope_lines, floored.runs.end());
    // The scope's top is at 41 and its middle 50 further down. EXPECT_NEAR also fails on a NaN, so
    // a zero that spoils the arithmetic can't slip through.
    for (const ImVec2& p : stroke(*scope_lines, 0, 1).points) EXPECT_NEAR(p.y, 41.0f + 50.0f, 1e-3f);
    for (const ImVec2& p : stroke(*scope_lines, 4, 1).points) EXPECT_NEAR(p.y, 41.0f + 50.0f, 1e-3f);
    // The curve is the same picture at any threshold.
    const auto curve_of = [](const LayoutPicture& picture) {
        const auto it = std::find_if(picture.runs.begin(), picture.runs.end(),
                                     [](const ColourRun& run) { return run.colour == ACCENT; });
        // An absent curve gives an empty stroke, which the size checks below turn into a failure
        // before any point is read.
        return it == picture.runs.end() ? Stroke{} : stroke(*it, 0, TRANSFER_CURVE_POINTS - 1);
    };
    const Stroke a = curve_of(floored);
    const Stroke b = curve_of(unit);
    ASSERT_EQ(a.points.size(), 65u);
    ASSERT_EQ(b.points.size(), 65u);
    for (std::size_t k = 0; k < 65; ++k) expect_near(a.points[k], b.points[k], 1e-3f);
}

// The parameters are told apart by address, so a knob wired to its neighbour fails even if both
// hold the same value. Every round has its own context and sink, which keeps one knob's mouse
// state and calls out of the next.
TEST(EditorLayout, EachKnobDrivesItsOwnParameter) {
    ClipperParams params;
    const FloatParameter* expected[] = {&params.gain, &params.clip_amount, &params.softness};
    const ImVec2 centres[] = {{50.0f, 196.0f}, {158.0f, 196.0f}, {50.0f, 275.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Ui ui;
        RecordingSink sink;
        // ImGui takes the mouse state in when a frame starts, so the pointer is set before the
        // frame is painted and one step is one frame.
        const auto step = [&](ImVec2 pointer, bool down) {
            Ui::io().MousePos = pointer;
            Ui::io().MouseDown[0] = down;
            paint_layout(ui, params, sink, 1.0f);
        };
        // The first frame has the button up, because ImGui sees a press as a change from up to
        // down between two frames.
        step(centres[i], false);
        step(centres[i], true);
        step(ImVec2(centres[i].x, centres[i].y - 10.0f), true);
        // The release comes where the pointer already is, so it adds no further value and the
        // calls are one begin, one set and one end.
        step(ImVec2(centres[i].x, centres[i].y - 10.0f), false);
        ASSERT_EQ(sink.kinds(), "bse");
        for (const auto& call : sink.calls) EXPECT_EQ(call.param, expected[i]);
    }
}

}  // namespace
