// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Saved state: capture, JSON writing and reading, restore.
//
// Threading: see the header — host main thread; the JSON parts are pure.
//
// The reader is event-driven (nlohmann's SAX interface) rather than building a
// DOM, so the reading rules — required and duplicate members, value kinds,
// integer ranges — are checked as the tokens arrive and a bad document stops
// at its first fault. nlohmann's parser keeps its nesting on the heap, and so
// do the handlers here (a counter), so hostile nesting cannot exhaust the
// stack and needs no limit of its own.
#include "host/saved_state.h"

#include "lib/plugin_identity.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

namespace {

// Keys in insertion order and numbers as 32-bit floats, so each number is the
// shortest text that reads back as the same float, with a decimal point
// (0.0, 260.0, 0.5). A non-finite number is written as null, which the reader
// refuses; parameters never hold one (FloatParameter refuses NaN and clamps
// infinities), and a state made by hand with one still writes in the standard
// form rather than with a made-up value.
using WriterJson =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
// The reader's number types only matter for the events' arguments: numbers are
// converted from their token text below.
using ReaderJson = nlohmann::json;

// Names of the SavedValue kinds, in the variant's order.
constexpr std::array<std::string_view, 4> KIND_NAMES = {"f32", "i32", "bool", "string"};
static_assert(std::variant_size_v<SavedValue> == KIND_NAMES.size());

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// The float nearest to a JSON number token, from its own text so there is no
// double rounding through `double`. `parsed` is the reader's double of the
// same token and only tells an underflow (nearest is zero) from an overflow.
// A number beyond the float range has no finite nearest value and is refused,
// so whatever is read can be written and read back.
std::optional<float> nearest_float(double parsed, const std::string& token) {
    std::string text = token;
    // nlohmann puts the locale's decimal point into the token; the only
    // characters of a JSON number other than it are these.
    for (char& c : text)
        if ((c < '0' || c > '9') && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc{} && stop == end) return value;
    if (error == std::errc::result_out_of_range && std::fabs(parsed) < 1.0) return std::signbit(parsed) ? -0.0f : 0.0f;
    return std::nullopt;
}

// One scalar event, so the handlers below decide in one place per state.
struct Scalar {
    enum class Kind { Null, Bool, Integer, Unsigned, Float, String };
    Kind kind;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    double floating = 0.0;
    const std::string* text = nullptr;  // the token of a float, the value of a string

    // Any number as the nearest float; nothing for other kinds and overflow.
    [[nodiscard]] std::optional<float> as_float() const {
        switch (kind) {
            case Kind::Integer:
                return static_cast<float>(integer);
            case Kind::Unsigned:
                return static_cast<float>(unsigned_integer);
            case Kind::Float:
                return nearest_float(floating, *text);
            default:
                return std::nullopt;
        }
    }
};

enum class Container { Object, Array };

// Turns nlohmann's events into scalar / start / member / end calls and swallows
// the events inside a container the subclass chose to skip. Binary values
// never come from JSON text; a syntax error fails through parse_error.
class JsonEvents : public nlohmann::json_sax<ReaderJson> {
public:
    bool null() final { return skipping() || scalar({.kind = Scalar::Kind::Null}); }
    bool boolean(bool value) final { return skipping() || scalar({.kind = Scalar::Kind::Bool, .boolean = value}); }
    bool number_integer(number_integer_t value) final {
        return skipping() || scalar({.kind = Scalar::Kind::Integer, .integer = value});
    }
    bool number_unsigned(number_unsigned_t value) final {
        return skipping() || scalar({.kind = Scalar::Kind::Unsigned, .unsigned_integer = value});
    }
    bool number_float(number_float_t value, const string_t& token) final {
        return skipping() || scalar({.kind = Scalar::Kind::Float, .floating = value, .text = &token});
    }
    bool string(string_t& value) final { return skipping() || scalar({.kind = Scalar::Kind::String, .text = &value}); }
    bool binary(binary_t&) final { return false; }
    bool start_object(std::size_t) final { return skipping() ? (++skip_depth_, true) : start(Container::Object); }
    bool start_array(std::size_t) final { return skipping() ? (++skip_depth_, true) : start(Container::Array); }
    bool key(string_t& name) final { return skipping() || member(name); }
    bool end_object() final { return skipping() ? leave_skipped() : end(); }
    bool end_array() final { return skipping() ? leave_skipped() : end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) final { return false; }

protected:
    // A scalar to skip is handled by the subclass as it arrives; a container
    // to skip is entered here and the subclass hears of it again at its end.
    void skip_container() noexcept { skip_depth_ = 1; }

    virtual bool scalar(const Scalar& value) = 0;
    virtual bool start(Container container) = 0;
    virtual bool member(std::string& name) = 0;
    virtual bool end() = 0;
    virtual bool skipped_container_ended() = 0;

private:
    [[nodiscard]] bool skipping() const noexcept { return skip_depth_ > 0; }
    bool leave_skipped() { return --skip_depth_ > 0 || skipped_container_ended(); }

    std::size_t skip_depth_ = 0;  // a count, not a stack: no depth limit needed
};

template <typename Reader>
bool read_json(std::string_view text, Reader& reader) {
    // nlohmann skips a leading byte-order mark, but it is not white space.
    if (text.starts_with(UTF8_BOM)) return false;
    return ReaderJson::sax_parse(text.begin(), text.end(), &reader);
}

class StateReader final : public JsonEvents {
public:
    [[nodiscard]] std::optional<SavedState> take() {
        if (expect_ != Expect::Done) return std::nullopt;
        return std::move(state_);
    }

private:
    enum class Expect {
        Document,
        TopMember,   // in the object form: a member name or the end
        TopElement,  // in the array form: the next element or the end
        Version,
        Params,
        Fields,
        Skipped,
        ParamId,    // a parameter ID or the end of "params"
        Value,      // a SavedValue object
        ValueKind,  // its one member name
        F32,
        I32,
        Bool,
        String,
        ValueEnd,  // the end of the SavedValue object, nothing else
        FieldKey,  // a field key or the end of "fields"
        FieldText,
        Done,
    };
    static constexpr std::array<Expect, 3> ELEMENTS = {Expect::Version, Expect::Params, Expect::Fields};
    static constexpr std::array<Expect, 4> KINDS = {Expect::F32, Expect::I32, Expect::Bool, Expect::String};

    // In the array form the position decides what an element must be.
    bool enter_element() {
        if (expect_ != Expect::TopElement) return true;
        if (element_ == ELEMENTS.size()) return false;
        expect_ = ELEMENTS[element_++];
        return true;
    }

    bool top_value_done() {
        expect_ = in_array_ ? Expect::TopElement : Expect::TopMember;
        return true;
    }

    bool take_value(SavedValue value) {
        value_ = std::move(value);
        expect_ = Expect::ValueEnd;
        return true;
    }

    bool scalar(const Scalar& value) override {
        if (!enter_element()) return false;
        switch (expect_) {
            case Expect::Version:
                if (value.kind != Scalar::Kind::String) return false;
                state_.version = *value.text;
                return top_value_done();
            case Expect::Skipped:
                return top_value_done();
            case Expect::F32: {
                const auto number = value.as_float();
                return number && take_value(*number);
            }
            case Expect::I32: {
                // Integers written as integers only: 3.0 or 3e0 is refused, as
                // the writer never produces them and a fraction cannot be meant.
                constexpr auto MIN = std::numeric_limits<std::int32_t>::min();
                constexpr auto MAX = std::numeric_limits<std::int32_t>::max();
                if (value.kind == Scalar::Kind::Integer && value.integer >= MIN && value.integer <= MAX)
                    return take_value(static_cast<std::int32_t>(value.integer));
                if (value.kind == Scalar::Kind::Unsigned && value.unsigned_integer <= static_cast<std::uint64_t>(MAX))
                    return take_value(static_cast<std::int32_t>(value.unsigned_integer));
                return false;
            }
            case Expect::Bool:
                return value.kind == Scalar::Kind::Bool && take_value(value.boolean);
            case Expect::String:
                return value.kind == Scalar::Kind::String && take_value(*value.text);
            case Expect::FieldText:
                if (value.kind != Scalar::Kind::String) return false;
                state_.fields.insert_or_assign(std::move(key_), *value.text);
                expect_ = Expect::FieldKey;
                return true;
            default:
                return false;
        }
    }

    bool start(Container container) override {
        if (!enter_element()) return false;
        if (expect_ == Expect::Skipped) {
            skip_container();
            return true;
        }
        if (expect_ == Expect::Document) {
            in_array_ = container == Container::Array;
            expect_ = in_array_ ? Expect::TopElement : Expect::TopMember;
            return true;
        }
        if (container != Container::Object) return false;
        switch (expect_) {
            case Expect::Params:
                expect_ = Expect::ParamId;
                return true;
            case Expect::Fields:
                expect_ = Expect::FieldKey;
                return true;
            case Expect::Value:
                expect_ = Expect::ValueKind;
                return true;
            default:
                return false;
        }
    }

    bool member(std::string& name) override {
        switch (expect_) {
            case Expect::TopMember:
                if (!top_names_.insert(name).second) return false;
                if (name == "version")
                    expect_ = Expect::Version;
                else if (name == "params")
                    expect_ = Expect::Params;
                else if (name == "fields")
                    expect_ = Expect::Fields;
                else
                    expect_ = Expect::Skipped;
                return true;
            case Expect::ParamId:
                id_ = std::move(name);
                expect_ = Expect::Value;
                return true;
            case Expect::ValueKind:
                for (std::size_t i = 0; i < KIND_NAMES.size(); ++i) {
                    if (name == KIND_NAMES[i]) {
                        expect_ = KINDS[i];
                        return true;
                    }
                }
                return false;
            case Expect::FieldKey:
                key_ = std::move(name);
                expect_ = Expect::FieldText;
                return true;
            default:
                return false;  // a second member of a SavedValue among others
        }
    }

    bool end() override {
        switch (expect_) {
            case Expect::TopMember:
                if (!top_names_.contains("params") || !top_names_.contains("fields")) return false;
                expect_ = Expect::Done;
                return true;
            case Expect::TopElement:
                if (element_ != ELEMENTS.size()) return false;
                expect_ = Expect::Done;
                return true;
            case Expect::ParamId:
            case Expect::FieldKey:
                return top_value_done();
            case Expect::ValueEnd:
                // A parameter named twice: the later entry holds.
                state_.params.insert_or_assign(std::move(id_), std::move(value_));
                expect_ = Expect::ParamId;
                return true;
            default:
                return false;  // among others an empty SavedValue
        }
    }

    bool skipped_container_ended() override { return top_value_done(); }

    SavedState state_;
    Expect expect_ = Expect::Document;
    bool in_array_ = false;
    std::size_t element_ = 0;
    std::set<std::string, std::less<>> top_names_;
    std::string id_;
    std::string key_;
    SavedValue value_;
};

class EditorStateReader final : public JsonEvents {
public:
    [[nodiscard]] std::optional<EditorSize> take() const {
        if (expect_ != Expect::Done) return std::nullopt;
        return size_;
    }

private:
    enum class Expect {
        Document,
        TopMember,   // a member name or the end of the outer object
        TopElement,  // the one element of the outer array, or its end
        Size,
        SizeMember,   // "width", "height", another name, or the end
        SizeElement,  // the next of two numbers, or the end
        Width,
        Height,
        Skipped,
        Done,
    };

    bool size_done() {
        expect_ = in_array_ ? Expect::TopElement : Expect::TopMember;
        return true;
    }

    bool scalar(const Scalar& value) override {
        switch (expect_) {
            case Expect::Skipped:
                expect_ = skipped_in_;
                return true;
            case Expect::Width:
            case Expect::Height: {
                const auto number = value.as_float();
                if (!number) return false;
                (expect_ == Expect::Width ? size_.width : size_.height) = *number;
                expect_ = Expect::SizeMember;
                return true;
            }
            case Expect::SizeElement: {
                const auto number = value.as_float();
                if (!number || numbers_ == 2) return false;
                (numbers_++ == 0 ? size_.width : size_.height) = *number;
                return true;
            }
            default:
                return false;
        }
    }

    bool start(Container container) override {
        switch (expect_) {
            case Expect::Document:
                in_array_ = container == Container::Array;
                expect_ = in_array_ ? Expect::TopElement : Expect::TopMember;
                return true;
            case Expect::TopElement:
                if (have_size_) return false;  // a second element
                have_size_ = true;
                [[fallthrough]];
            case Expect::Size:
                expect_ = container == Container::Object ? Expect::SizeMember : Expect::SizeElement;
                return true;
            case Expect::Skipped:
                skip_container();
                return true;
            default:
                return false;
        }
    }

    bool member(std::string& name) override {
        switch (expect_) {
            case Expect::TopMember:
                if (name != "size") return skip(Expect::TopMember);
                if (have_size_) return false;
                have_size_ = true;
                expect_ = Expect::Size;
                return true;
            case Expect::SizeMember:
                if (name == "width") {
                    if (have_width_) return false;
                    have_width_ = true;
                    expect_ = Expect::Width;
                } else if (name == "height") {
                    if (have_height_) return false;
                    have_height_ = true;
                    expect_ = Expect::Height;
                } else {
                    return skip(Expect::SizeMember);
                }
                return true;
            default:
                return false;
        }
    }

    bool end() override {
        switch (expect_) {
            case Expect::TopMember:
            case Expect::TopElement:
                if (!have_size_) return false;
                expect_ = Expect::Done;
                return true;
            case Expect::SizeMember:
                return have_width_ && have_height_ && size_done();
            case Expect::SizeElement:
                return numbers_ == 2 && size_done();
            default:
                return false;
        }
    }

    bool skipped_container_ended() override {
        expect_ = skipped_in_;
        return true;
    }

    bool skip(Expect in) {
        skipped_in_ = in;
        expect_ = Expect::Skipped;
        return true;
    }

    EditorSize size_;
    Expect expect_ = Expect::Document;
    Expect skipped_in_ = Expect::TopMember;
    bool in_array_ = false;
    bool have_size_ = false;
    bool have_width_ = false;
    bool have_height_ = false;
    std::size_t numbers_ = 0;
};

}  // namespace

SavedState capture_state(const ParamRegistry& registry, const ClipperParams& params) {
    SavedState state;
    state.version = PLUGIN_VERSION;
    for (const auto& entry : registry.entries())
        state.params.insert_or_assign(std::string(entry.string_id), SavedValue{entry.param->unmodulated_plain()});
    if (params.editor_state)
        state.fields.insert_or_assign(std::string(EDITOR_STATE_KEY), write_editor_state(params.editor_state->size()));
    return state;
}

std::optional<std::string> write_state_json(const SavedState& state) {
    try {
        WriterJson params = WriterJson::object();
        for (const auto& [id, value] : state.params) {
            WriterJson entry = WriterJson::object();
            entry[std::string(KIND_NAMES[value.index()])] =
                std::visit([](const auto& v) { return WriterJson(v); }, value);
            params[id] = std::move(entry);
        }
        WriterJson fields = WriterJson::object();
        for (const auto& [key, text] : state.fields) fields[key] = text;

        WriterJson document = WriterJson::object();
        document["version"] = state.version;
        document["params"] = std::move(params);
        document["fields"] = std::move(fields);
        return document.dump();
    } catch (...) {
        // Invalid UTF-8 in a string, or out of memory.
        return std::nullopt;
    }
}

std::optional<SavedState> parse_state_json(std::string_view text) {
    try {
        StateReader reader;
        if (!read_json(text, reader)) return std::nullopt;
        return reader.take();
    } catch (...) {
        return std::nullopt;
    }
}

std::string write_editor_state(EditorSize size) {
    WriterJson extent = WriterJson::object();
    extent["width"] = size.width;
    extent["height"] = size.height;
    WriterJson document = WriterJson::object();
    document["size"] = std::move(extent);
    return document.dump();
}

std::optional<EditorSize> parse_editor_state(std::string_view text) {
    try {
        EditorStateReader reader;
        if (!read_json(text, reader)) return std::nullopt;
        return reader.take();
    } catch (...) {
        return std::nullopt;
    }
}

void restore_state(const SavedState& state, const ParamRegistry& registry, ClipperParams& params) {
    for (const auto& [id, value] : state.params) {
        const RegisteredParam* entry = registry.find(std::string_view(id));
        if (!entry) continue;
        FloatParameter& param = *entry->param;
        // restore_plain resets the smoother itself; a value of another kind
        // still resets it, so a restore never leaves a ramp running.
        if (const float* plain = std::get_if<float>(&value))
            param.restore_plain(*plain);
        else if (param.sample_rate())
            param.smoother().reset(param.plain());
    }
    restore_fields(state, params);
}

void restore_fields(const SavedState& state, ClipperParams& params) {
    // Other keys would only get a trace-level message, which is never emitted.
    if (const auto text = state.fields.find(std::string(EDITOR_STATE_KEY));
        text != state.fields.end() && params.editor_state) {
        if (const auto size = parse_editor_state(text->second)) params.editor_state->set_size(*size);
    }
}
