// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Value texts and text parsing, as hosts and the editor see them.
#include "lib/clipper_params.h"
#include "params/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Checks the path from a parameter's value to its text and back. The formatters are tried alone
// first, then through the parameters of a ClipperParams, where value_text takes a normalized value
// and value_from_text returns one, or nothing when the text is refused. The last test joins both
// directions.
TEST(ValueText, FormattersWriteNoNegativeZero) {
    // A value that rounds to zero loses its sign, so -0.004 gives "0.00" while -0.006 keeps it as
    // "-0.01". 12.345f is stored slightly above 12.345 and so rounds up.
    const std::pair<float, const char*> two_decimals[] = {
        {0.0f, "0.00"},   {-0.0f, "0.00"},     {-0.004f, "0.00"}, {-0.006f, "-0.01"}, {-6.0f, "-6.00"},
        {24.0f, "24.00"}, {-24.0f, "-24.00"}, {12.345f, "12.35"}, {1e-30f, "0.00"},   {-1e-30f, "0.00"}};
    for (const auto& [value, text] : two_decimals) EXPECT_EQ(format_two_decimals(value), text) << value;

    const std::pair<float, const char*> percentages[] = {
        {0.0f, "0"}, {0.5f, "50"}, {1.0f, "100"}, {0.333f, "33"}, {0.337f, "34"}, {-0.001f, "0"}};
    for (const auto& [value, text] : percentages) EXPECT_EQ(format_percentage(value), text) << value;
}

TEST(ValueText, ParametersTextWithAndWithoutUnit) {
    ClipperParams params;
    struct Case {
        // A reference into `params`, which therefore has to outlive the table.
        FloatParameter& param;
        float normalized;
        const char* bare;
        const char* with_unit;
    };
    // Gain runs from -24 to 24 dB, so 0.375 gives 0.375 * 48 - 24 = -6. The dB unit follows a
    // space, the percent sign doesn't.
    const Case cases[] = {
        {params.gain, 0.5f, "0.00", "0.00 dB"},        {params.gain, 0.0f, "-24.00", "-24.00 dB"},
        {params.gain, 1.0f, "24.00", "24.00 dB"},       {params.gain, 0.375f, "-6.00", "-6.00 dB"},
        {params.clip_amount, 0.0f, "-24.00", "-24.00 dB"}, {params.clip_amount, 1.0f, "0.00", "0.00 dB"},
        {params.softness, 0.5f, "50", "50%"},           {params.softness, 0.0f, "0", "0%"},
        {params.softness, 1.0f, "100", "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param.name()) + " " + std::to_string(c.normalized));
        EXPECT_EQ(c.param.value_text(c.normalized, false), c.bare);
        EXPECT_EQ(c.param.value_text(c.normalized, true), c.with_unit);
    }
}

TEST(ValueText, ParsesTextToClampedPlainValue) {
    ClipperParams params;
    struct Case {
        FloatParameter& param;
        std::string text;
        std::optional<float> plain;
    };
    // Left empty: the expected result for text that must be refused.
    const std::optional<float> FAILS;
    // Out-of-range numbers, infinities included, clamp to the nearer end, but NaN is refused. The
    // dB unit needs exactly one space before it, while "%" may also touch the number. Softness is
    // typed in percent, so "0.5" means 0.005, not one half.
    const Case cases[] = {
        {params.gain, " 12 dB", 12.0f},     {params.gain, "12", 12.0f},         {params.gain, "12 dB dB", 12.0f},
        {params.gain, "12dB", FAILS},       {params.gain, "12 db", FAILS},      {params.gain, "12  dB", FAILS},
        {params.gain, "1e1", 10.0f},        {params.gain, "+100", 24.0f},       {params.gain, "-inf", -24.0f},
        {params.gain, "Infinity", 24.0f},   {params.gain, "-0", 0.0f},          {params.gain, ".5", 0.5f},
        {params.gain, "5.", 5.0f},          {params.gain, "1e400", 24.0f},      {params.gain, "-1e400", -24.0f},
        {params.gain, "1e-400", 0.0f},      {params.gain, "", FAILS},           {params.gain, " dB", FAILS},
        {params.gain, "nan", FAILS},        {params.gain, "-NaN", FAILS},       {params.gain, "nan(1)", FAILS},
        {params.gain, "1,000", FAILS},      {params.gain, "1 000", FAILS},      {params.gain, "e5", FAILS},
        {params.gain, "1e", FAILS},         {params.gain, "0x10", FAILS},       {params.gain, "--1", FAILS},
        {params.gain, ".", FAILS},          {params.gain, "12\xC2\xA0" "dB", FAILS},
        {params.gain, "\xE2\x88\x92" "6", FAILS},
        {params.clip_amount, "-30", -24.0f}, {params.clip_amount, "12 dB", 0.0f}, {params.clip_amount, "-6 dB ", -6.0f},
        {params.clip_amount, "-6dB", FAILS},
        {params.softness, "33%", 0.33f},    {params.softness, "33 %", 0.33f},   {params.softness, "33", 0.33f},
        {params.softness, " 33 % ", 0.33f}, {params.softness, "50%%", 0.5f},    {params.softness, "%33", FAILS},
        {params.softness, "150%", 1.0f},    {params.softness, "0.5", 0.005f},   {params.softness, "%", FAILS},
        {params.softness, "-5%", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" for " + std::string(c.param.name()));
        // The result is normalized; it is mapped back through the parameter's range so that the
        // table can state plain values.
        const auto normalized = c.param.value_from_text(c.text);
        // Fatal on a mismatch, so the dereference below happens only when both sides hold a value.
        ASSERT_EQ(normalized.has_value(), c.plain.has_value());
        if (c.plain) {
            EXPECT_FLOAT_EQ(c.param.range().denormalize(*normalized), *c.plain);
        }
    }
}

TEST(ValueText, HugeTextIsReadOrRefusedWithoutTrouble) {
    ClipperParams params;
    EXPECT_FALSE(params.gain.value_from_text(std::string(1 << 20, 'x')).has_value());
    // This is 10^5000, far beyond a float: it must clamp to 24 dB, normalized 1.
    const std::string long_number = "1" + std::string(5000, '0');
    EXPECT_EQ(params.gain.value_from_text(long_number), 1.0f);
    // 10^-5001 is too small for a float and reads as 0 dB, the middle of the range.
    const std::string long_fraction = "0." + std::string(5000, '0') + "1";
    EXPECT_EQ(params.gain.value_from_text(long_fraction), 0.5f);
    // The zeros follow the decimal point, so they don't offset the exponent: the value is
    // -10^-4994, again 0 dB. Counting them as magnitude would give about -10^10 or so and clamp to
    // the bottom.
    EXPECT_EQ(params.gain.value_from_text("-0.000" + long_number + "e-4990"), 0.5f);
    EXPECT_EQ(params.gain.value_from_text("1e99999999999999999999"), 1.0f);
}

TEST(ValueText, TextRoundTripsThroughNormalizedValue) {
    ClipperParams params;
    for (auto& entry : params.param_list()) {
        // 0.125 is exact in binary, so the sum reaches 1.0 exactly and the top of the range is
        // tested too.
        for (float n = 0.0f; n <= 1.0f; n += 0.125f) {
            const auto text = entry.param->value_text(n, true);
            const auto back = entry.param->value_from_text(text);
            ASSERT_TRUE(back.has_value()) << text;
            // Whole-percent text can lose half a percent: 0.125 is 12.5%, shown as 12 or 13, which
            // is 0.005 away. The extra 0.0001 leaves room for float rounding.
            EXPECT_NEAR(*back, n, 0.0051f) << text;
        }
    }
}

}  // namespace
