// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Saved state: the exact JSON hosts keep, the reading rules for documents from
// hosts (which may be old, hand-edited or corrupt), and what a restore does
// to the parameters, their smoothers and the editor size.
#include "host/saved_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// What a new instance saves. Hosts keep these bytes in projects.
constexpr std::string_view DEFAULT_DOCUMENT =
    R"({"version":"0.0.2","params":{"clip_amount":{"f32":0.0},"gain":{"f32":0.0},"softness":{"f32":0.5}},)"
    R"("fields":{"editor-state":"{\"size\":{\"width\":260.0,\"height\":360.0}}"}})";

// One plugin state for a test: a parameter set and the registry built over it. Members initialise
// in declaration order, so params has to stay above registry. save() and load() go through the
// JSON text both ways, so a test exercises capture, write, parse and restore together.
struct Instance {
    ClipperParams params;
    ParamRegistry registry{params};

    [[nodiscard]] std::string save() const {
        const auto json = write_state_json(capture_state(registry, params));
        // A fatal assertion cannot be used in a function that returns a value, so a failed write
        // is recorded here and an empty string goes back to the caller.
        EXPECT_TRUE(json.has_value());
        return json.value_or("");
    }
    // Parses and restores; false (and nothing applied) when the text does not parse.
    bool load(std::string_view text) {
        const auto state = parse_state_json(text);
        if (!state) return false;
        // True tells only that the text parsed. Values the restore skips, such as an i32 for a
        // float parameter, still count as a successful load.
        restore_state(*state, registry, params);
        return true;
    }
};

// Builds the smallest state with one parameter and no fields. The version matches the prefix that
// the number cases below put around their expected text.
SavedState state_with(std::string id, SavedValue value) {
    SavedState state;
    state.version = "0.0.2";
    state.params.emplace(std::move(id), std::move(value));
    return state;
}

TEST(SavedStateWrite, NewInstanceWritesTheExactDocument) {
    const Instance instance;
    const std::string json = instance.save();
    EXPECT_EQ(json, DEFAULT_DOCUMENT);
    // Pins the length apart from the text, so changing the writer and the constant together still
    // fails when the byte count moves.
    EXPECT_EQ(json.size(), 172u);
}

TEST(SavedStateWrite, StoresUnmodulatedPlainValues) {
    Instance instance;
    instance.params.gain.set_plain(-6.0f);
    instance.params.gain.set_modulation_offset(0.25f);  // CLAP modulation is never saved
    // Normalized 0.75 has to appear as -6.0 in the document: the file holds plain values,
    // whichever setter was used.
    instance.params.clip_amount.set_normalized(0.75f);
    instance.params.softness.set_plain(0.25f);
    instance.params.editor_state->set_size({400.5f, 500.0f});
    // The gain stays -6.0 despite the 0.25 offset. The IDs come out in the same order as in the
    // default document, not in the order they were set, and the editor size is a JSON text escaped
    // inside a string.
    EXPECT_EQ(instance.save(),
              R"({"version":"0.0.2","params":{"clip_amount":{"f32":-6.0},"gain":{"f32":-6.0},"softness":{"f32":0.25}},)"
              R"("fields":{"editor-state":"{\"size\":{\"width\":400.5,\"height\":500.0}}"}})");
}

TEST(SavedStateWrite, NumberAndKindForms) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Each case pairs a value with its exact tagged form. Read as a double, 0.1f would print as
    // 0.10000000149011612, so the writer has to format the float itself. The smallest i32 is
    // spelled as a subtraction because 2147483648 does not fit a 32-bit int. The control character
    // is escaped, while é stays as raw UTF-8.
    const struct {
        SavedValue value;
        const char* json;
    } cases[] = {
        {0.1f, R"({"f32":0.1})"},  // shortest text of the float, not of its double
        {-0.0f, R"({"f32":-0.0})"},
        {1e-45f, R"({"f32":1e-45})"},
        {3.0e20f, R"({"f32":3e+20})"},
        {std::numeric_limits<float>::max(), R"({"f32":3.4028235e+38})"},
        // Never produced by a parameter; the document form says null.
        {std::numeric_limits<float>::quiet_NaN(), R"({"f32":null})"},
        {-INF, R"({"f32":null})"},
        {std::int32_t{-2147483647 - 1}, R"({"i32":-2147483648})"},
        {true, R"({"bool":true})"},
        {std::string("a\"\\\n\x01é"), R"({"string":"a\"\\\n\u0001é"})"},
    };
    for (const auto& c : cases) {
        const auto json = write_state_json(state_with("p", c.value));
        ASSERT_TRUE(json.has_value()) << c.json;
        // Compares the whole document, so the empty fields object and the absence of white space
        // are checked with every value.
        EXPECT_EQ(*json, std::string(R"({"version":"0.0.2","params":{"p":)") + c.json + R"(},"fields":{}})");
    }
}

TEST(SavedStateWrite, InvalidUtf8WritesNothing) {
    SavedState state = state_with("gain", 1.0f);
    // The byte 0xFF never occurs in UTF-8. One bad field makes the whole write fail; it is not
    // dropped or replaced while the valid gain is kept.
    state.fields.emplace("editor-state", "\xff");
    EXPECT_FALSE(write_state_json(state).has_value());
}

TEST(SavedStateRoundTrip, EveryKindReadsBackAsWritten) {
    SavedState state;
    // A version unlike the one in the default document must come back as it was: the parser
    // carries it as text and does not refuse it.
    state.version = "9.9";
    // Covers the four kinds, with a second float for negative zero. The quoted field below needs
    // its quotes escaped on writing and restored on reading.
    state.params = {{"a", 0.1f}, {"b", std::int32_t{-7}}, {"c", false}, {"d", std::string("x y")}, {"e", -0.0f}};
    state.fields = {{"editor-state", "{}"}, {"k", "\"quoted\""}};
    const auto json = write_state_json(state);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(parse_state_json(*json), state);
}

TEST(SavedStateRoundTrip, RestoresIntoANewInstance) {
    Instance saved;
    // Taken before the values change, so the defaults can be loaded into the other instance
    // further down.
    const std::string defaults = saved.save();
    saved.params.gain.set_plain(-6.0f);
    // Neither -0.1 nor 1/3 has an exact binary form, so the exact comparisons below hold only if
    // the written digits lead back to the very same float.
    saved.params.clip_amount.set_plain(-0.1f);
    saved.params.softness.set_plain(1.0f / 3.0f);
    saved.params.editor_state->set_size({333.25f, 444.0f});

    Instance restored;
    // Loading the defaults into a new instance must change nothing. The second load then shows
    // that a restore also works on an instance that was restored before.
    ASSERT_TRUE(restored.load(defaults));
    EXPECT_EQ(restored.save(), DEFAULT_DOCUMENT);

    ASSERT_TRUE(restored.load(saved.save()));
    EXPECT_EQ(restored.params.gain.plain(), -6.0f);
    EXPECT_EQ(restored.params.clip_amount.plain(), -0.1f);
    EXPECT_EQ(restored.params.softness.plain(), 1.0f / 3.0f);
    EXPECT_EQ(restored.params.editor_state->size(), (EditorSize{333.25f, 444.0f}));
    // Saving again must give the same bytes, so repeated save and load cycles do not drift.
    EXPECT_EQ(restored.save(), saved.save());
}

TEST(SavedStateParse, AcceptedDocuments) {
    // Names the float kind explicitly, so an expected value cannot turn into another alternative
    // of SavedValue.
    const auto f32 = [](float v) { return SavedValue{v}; };
    // The array form takes version, params and fields by position. A missing version reads as
    // empty text, and a repeated parameter ID is allowed, the later entry winning even with
    // another kind. Integer text for an f32 may exceed 64 bits, so it cannot pass through an
    // integer type. Values too small for a float, such as -1e-46, become a zero that keeps the
    // sign, whereas too large ones are refused in the next test.
    const struct {
        const char* name;
        std::string_view text;
        SavedState expected;
    } cases[] = {
        {"array form",
         R"(["1.0",{"gain":{"f32":-6}},{"editor-state":"x"}])",
         {"1.0", {{"gain", f32(-6.0f)}}, {{"editor-state", "x"}}}},
        {"version missing", R"({"fields":{},"params":{}})", {"", {}, {}}},
        {"white space around", " \t\r\n{\"params\":{},\"fields\":{}} \n", {"", {}, {}}},
        {"unknown members skipped whatever they hold",
         R"({"a":[{"b":[1,{"c":null}]},true,1e300],"params":{},"z":{"params":1},"fields":{},"n":null})",
         {"", {}, {}}},
        {"later parameter entry holds",
         R"({"params":{"gain":{"f32":1},"gain":{"i32":2}},"fields":{}})",
         {"", {{"gain", std::int32_t{2}}}, {}}},
        {"every kind",
         R"({"params":{"b":{"bool":false},"i":{"i32":-2147483648},"j":{"i32":2147483647},"s":{"string":"x"}},"fields":{"k":""}})",
         {"",
          {{"b", false},
           {"i", std::int32_t{-2147483647 - 1}},
           {"j", std::int32_t{2147483647}},
           {"s", std::string("x")}},
          {{"k", ""}}}},
        {"f32 from integers",
         R"({"params":{"a":{"f32":3},"b":{"f32":-0},"c":{"f32":18446744073709551615},"d":{"f32":100000000000000000000000}},"fields":{}})",
         {"", {{"a", f32(3.0f)}, {"b", f32(-0.0f)}, {"c", f32(18446744073709551615.0f)}, {"d", f32(1e23f)}}, {}}},
        // Just above the midpoint between 1 and the next float: read through a
        // double it would land on the midpoint and round down to 1.
        {"f32 rounds once, from the text",
         R"({"params":{"a":{"f32":1.0000000596046447755},"b":{"f32":1E-50},"c":{"f32":-1e-46}},"fields":{}})",
         {"", {{"a", f32(std::nextafter(1.0f, 2.0f))}, {"b", f32(0.0f)}, {"c", f32(-0.0f)}}, {}}},
    };
    for (const auto& c : cases) {
        const auto state = parse_state_json(c.text);
        ASSERT_TRUE(state.has_value()) << c.name;
        EXPECT_EQ(*state, c.expected) << c.name;
    }
}

TEST(SavedStateParse, RejectedDocuments) {
    // An owning string, because the cases below join text to it with +, which a string_view does
    // not offer.
    const std::string valid(DEFAULT_DOCUMENT);
    // Each case breaks one rule. A top-level member may not occur twice, not even an unknown one,
    // unlike parameter IDs inside params. An i32 has to be written as an integer: 3.0 and 3e0 are
    // refused although their value is whole. In the last case 0xC3 opens a two-byte sequence, but
    // 0x28 cannot continue it.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"white space only", " \n"},
        {"not a container", "\"text\""},
        {"trailing garbage", valid + "x"},
        {"a second value", valid + " {}"},
        {"byte-order mark", "\xEF\xBB\xBF" + valid},
        {"comment", "/**/" + valid},
        {"no fields", R"({"version":"0.0.2","params":{}})"},
        {"no params", R"({"version":"0.0.2","fields":{}})"},
        {"params twice", R"({"params":{},"fields":{},"params":{}})"},
        {"version twice", R"({"version":"a","params":{},"fields":{},"version":"a"})"},
        {"unknown member twice", R"({"x":1,"params":{},"fields":{},"x":1})"},
        {"version not text", R"({"version":2,"params":{},"fields":{}})"},
        {"params not an object", R"({"params":[],"fields":{}})"},
        {"fields not an object", R"({"params":{},"fields":null})"},
        {"field not text", R"({"params":{"gain":{"f32":1}},"fields":{"editor-state":{"size":[1,2]}}})"},
        {"value not an object", R"({"params":{"gain":1.0},"fields":{}})"},
        {"value without a member", R"({"params":{"gain":{}},"fields":{}})"},
        {"value with two members", R"({"params":{"gain":{"f32":1,"i32":1}},"fields":{}})"},
        {"unknown kind", R"({"params":{"gain":{"f64":1}},"fields":{}})"},
        {"null f32", R"({"params":{"gain":{"f32":null}},"fields":{}})"},
        {"text f32", R"({"params":{"gain":{"f32":"1"}},"fields":{}})"},
        {"NaN f32", R"({"params":{"gain":{"f32":NaN}},"fields":{}})"},
        {"f32 beyond the float range", R"({"params":{"gain":{"f32":-1e39}},"fields":{}})"},
        {"i32 above the range", R"({"params":{"gain":{"i32":2147483648}},"fields":{}})"},
        {"i32 below the range", R"({"params":{"gain":{"i32":-2147483649}},"fields":{}})"},
        {"i32 with a point", R"({"params":{"gain":{"i32":3.0}},"fields":{}})"},
        {"i32 with an exponent", R"({"params":{"gain":{"i32":3e0}},"fields":{}})"},
        {"bool as a number", R"({"params":{"gain":{"bool":1}},"fields":{}})"},
        {"string as a number", R"({"params":{"gain":{"string":1}},"fields":{}})"},
        {"array of two", R"(["0.0.2",{}])"},
        {"array of four", R"(["0.0.2",{},{},{}])"},
        {"array version not text", R"([null,{},{}])"},
        {"array params not an object", R"(["",[],{}])"},
        {"invalid UTF-8", "{\"params\":{},\"fields\":{\"k\":\"\xC3\x28\"}}"},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse_state_json(c.text).has_value()) << c.name;

    // Every proper prefix must fail, from the empty text to the one lacking only the final brace,
    // so a document cut short is never taken as complete.
    for (std::size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE(parse_state_json(std::string_view(valid).substr(0, length)).has_value()) << length;
}

TEST(SavedStateParse, HostileNestingNeitherCrashesNorRecurses) {
    // A parser using one stack frame per level would overflow its stack at half a million levels,
    // so skipping has to work without recursion.
    constexpr std::size_t DEPTH = 500'000;
    const std::string open(DEPTH, '['), close(DEPTH, ']');
    // Nesting under an unknown member is skipped and the document accepted. Without the closing
    // brackets it is refused.
    EXPECT_TRUE(parse_state_json(R"({"params":{},"fields":{},"deep":)" + open + close + "}").has_value());
    EXPECT_FALSE(parse_state_json(R"({"params":{},"fields":{},"deep":)" + open).has_value());
    // Balanced brackets alone are not enough: the array form needs a text and two objects, and
    // here the only element is another array.
    EXPECT_FALSE(parse_state_json(open + close).has_value());
    // The editor state has its own reader, so the same depth is tried there, both under a skipped
    // member and as unclosed text.
    EXPECT_EQ(parse_editor_state(R"({"size":[1,2],"deep":)" + open + close + "}"), (EditorSize{1.0f, 2.0f}));
    EXPECT_FALSE(parse_editor_state(open).has_value());
}

TEST(EditorStateText, WritesSizeAndReadsEveryAcceptedForm) {
    EXPECT_EQ(write_editor_state({260.0f, 360.0f}), R"({"size":{"width":260.0,"height":360.0}})");
    // 0.1 and 0.001 are inexact in binary, so this checks that the written digits read back to the
    // same floats.
    EXPECT_EQ(parse_editor_state(write_editor_state({0.1f, 1e-3f})), (EditorSize{0.1f, 1e-3f}));

    // Both the outer value and the size may be an object or an array, in any mix. The outer array
    // must hold exactly one element, the size, so [400,500] is refused and [[400,500]] accepted.
    // Known members may not repeat, but an unknown one may, as x does within the size. A
    // std::nullopt marks text that must be refused.
    const struct {
        std::string_view text;
        std::optional<EditorSize> expected;
    } cases[] = {
        {R"({"size":{"width":400,"height":500}})", EditorSize{400.0f, 500.0f}},
        {R"( {"size":{"height":5e2,"width":400.5}} )", EditorSize{400.5f, 500.0f}},
        {R"({"open":true,"size":{"x":{"y":[1]},"width":1,"height":2,"x":0},"size2":null})", EditorSize{1.0f, 2.0f}},
        {R"({"size":[400,500]})", EditorSize{400.0f, 500.0f}},
        {R"([{"width":400,"height":500}])", EditorSize{400.0f, 500.0f}},
        {R"([[400,500]])", EditorSize{400.0f, 500.0f}},
        {"", std::nullopt},
        {"not json", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {"[400,500]", std::nullopt},
        {R"([[1,2],[1,2]])", std::nullopt},
        {R"({"size":[1,2],"size":[1,2]})", std::nullopt},
        {R"({"size":{"width":1}})", std::nullopt},
        {R"({"size":{"width":1,"height":2,"width":3}})", std::nullopt},
        {R"({"size":{"width":null,"height":2}})", std::nullopt},
        {R"({"size":{"width":1e39,"height":2}})", std::nullopt},
        {R"({"size":[1]})", std::nullopt},
        {R"({"size":[1,2,3]})", std::nullopt},
        {R"({"size":["1",2]})", std::nullopt},
        {R"({"size":3})", std::nullopt},
        {R"({"size":[1,2]} x)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_editor_state(c.text), c.expected) << c.text;
}

TEST(SavedStateRestore, AppliesWhatItKnowsAndKeepsTheRest) {
    // The four columns after the text are the values expected after the load. Where a document
    // says nothing usable about a value, the column repeats the starting value set in the loop
    // below. Out of range numbers are stored as they are, not clamped.
    const struct {
        const char* name;
        std::string_view text;
        float gain, clip_amount, softness;
        EditorSize size;
    } cases[] = {
        {"softness missing",
         R"({"params":{"gain":{"f32":-6.0},"clip_amount":{"f32":-12}},"fields":{}})",
         -6.0f,
         -12.0f,
         0.8f,
         {300.0f, 400.0f}},
        {"unknown ID and member",
         R"({"params":{"drive":{"f32":1},"gain":{"f32":1}},"fields":{},"extra":[]})",
         1.0f,
         -3.0f,
         0.8f,
         {300.0f, 400.0f}},
        {"other kind skipped",
         R"({"params":{"gain":{"i32":3},"softness":{"bool":true}},"fields":{}})",
         3.0f,
         -3.0f,
         0.8f,
         {300.0f, 400.0f}},
        {"out of range kept",
         R"({"params":{"gain":{"f32":30},"clip_amount":{"f32":5}},"fields":{}})",
         30.0f,
         5.0f,
         0.8f,
         {300.0f, 400.0f}},
        {"no editor-state", R"({"params":{},"fields":{"other":"x"}})", 3.0f, -3.0f, 0.8f, {300.0f, 400.0f}},
        {"editor-state applied",
         R"({"params":{},"fields":{"editor-state":"{\"size\":{\"width\":400.0,\"height\":500.0}}"}})",
         3.0f,
         -3.0f,
         0.8f,
         {400.0f, 500.0f}},
        {"unreadable editor-state",
         R"({"params":{},"fields":{"editor-state":"{\"size\":"}})",
         3.0f,
         -3.0f,
         0.8f,
         {300.0f, 400.0f}},
        {"array forms",
         R"(["",{"softness":{"f32":0}},{"editor-state":"[[400,500]]"}])",
         3.0f,
         -3.0f,
         0.0f,
         {400.0f, 500.0f}},
    };
    for (const auto& c : cases) {
        Instance instance;
        // These starting values differ from the defaults of 0, 0, 0.5 and 260 by 360, so a restore
        // that reset what the document leaves out would be noticed.
        instance.params.gain.set_plain(3.0f);
        instance.params.clip_amount.set_plain(-3.0f);
        instance.params.softness.set_plain(0.8f);
        instance.params.editor_state->set_size({300.0f, 400.0f});
        // The load has to succeed in every case, also with an unreadable editor-state: that field
        // is ignored and does not undo or block the rest.
        ASSERT_TRUE(instance.load(c.text)) << c.name;
        EXPECT_EQ(instance.params.gain.unmodulated_plain(), c.gain) << c.name;
        EXPECT_EQ(instance.params.clip_amount.unmodulated_plain(), c.clip_amount) << c.name;
        EXPECT_EQ(instance.params.softness.unmodulated_plain(), c.softness) << c.name;
        EXPECT_EQ(instance.params.editor_state->size(), c.size) << c.name;
    }
}

TEST(SavedStateRestore, OutOfRangeValueReadsAsTheRangeEnd) {
    Instance instance;
    ASSERT_TRUE(instance.load(R"({"params":{"gain":{"f32":30}},"fields":{}})"));
    EXPECT_EQ(instance.params.gain.plain(), 30.0f);
    // The stored 30 survives in the plain value, and only the normalized reading is held to the
    // top of its range.
    EXPECT_EQ(instance.params.gain.normalized(), 1.0f);
}

TEST(SavedStateRestore, WhileActiveTakesEffectWithoutARamp) {
    Instance instance;
    // Activation comes first so that the set_plain calls below start ramps; the restore then meets
    // smoothers in motion.
    instance.params.activate(48'000.0f);
    instance.params.gain.set_plain(12.0f);
    instance.params.clip_amount.set_plain(-12.0f);
    instance.params.softness.set_plain(0.9f);
    // A precondition for the last check: if softness were not ramping here, finding its ramp still
    // running later would prove nothing.
    ASSERT_TRUE(instance.params.softness.smoother().is_ramping());

    // The three parameters take three paths: gain is restored, clip_amount is present with a kind
    // that does not fit, and softness is absent.
    ASSERT_TRUE(instance.load(R"({"params":{"gain":{"f32":-6},"clip_amount":{"i32":3}},"fields":{}})"));
    // Restored value: at once.
    EXPECT_FALSE(instance.params.gain.smoother().is_ramping());
    // The very first sample is already -6, with no step on the way from the earlier target of 12.
    EXPECT_EQ(instance.params.gain.smoother().next(), -6.0f);
    // Found but skipped: jumps to its own current value.
    EXPECT_FALSE(instance.params.clip_amount.smoother().is_ramping());
    // The value is the -12 set before the load, not the 3 from the skipped i32 entry.
    EXPECT_EQ(instance.params.clip_amount.smoother().next(), -12.0f);
    // Not in the state: its ramp goes on.
    EXPECT_TRUE(instance.params.softness.smoother().is_ramping());
}

TEST(SavedStateRestore, BeforeActivationLeavesSmoothersToTheActivation) {
    Instance instance;
    ASSERT_TRUE(instance.load(R"({"params":{"gain":{"f32":-6},"clip_amount":{"i32":3}},"fields":{}})"));
    // The smoother still stands at the default of 0 although the gain was loaded as -6: a restore
    // before activation does not touch it.
    EXPECT_EQ(instance.params.gain.smoother().current(), 0.0f);
    EXPECT_EQ(instance.params.gain.smoother().target(), 0.0f);
    // Activation takes over the restored value, so the first sample is -6 and no ramp from 0 is
    // heard.
    instance.params.activate(48'000.0f);
    EXPECT_FALSE(instance.params.gain.smoother().is_ramping());
    EXPECT_EQ(instance.params.gain.smoother().next(), -6.0f);
}

}  // namespace
