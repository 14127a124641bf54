// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// SavedState: the plug-in state hosts keep in projects and presets — the
// parameters' plain values and the persisted fields (the editor size) — with
// its capture from an instance, its JSON text both ways, and its restore.
//
// Threading: host main thread (save and load). Capture reads and restore
// writes each value atomically, so the audio thread may keep processing; it
// can see a block in which only some parameters have their restored values.
// The JSON functions are pure and allocate freely; never on the audio thread.
#pragma once

#include "host/param_registry.h"
#include "lib/clipper_params.h"
#include "lib/editor_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// One stored value; its JSON form is an object whose single member names the
// kind: "f32", "i32", "bool" or "string", in this order of alternatives.
using SavedValue = std::variant<float, std::int32_t, bool, std::string>;

struct SavedState {
    std::string version;
    // std::map keeps the keys in byte order, which is the order they are written in.
    std::map<std::string, SavedValue> params;
    std::map<std::string, std::string> fields;

    friend bool operator==(const SavedState&, const SavedState&) = default;
};

// Every registered parameter's unmodulated plain value as "f32", the editor
// size under EDITOR_STATE_KEY, and the plug-in's version.
[[nodiscard]] SavedState capture_state(const ParamRegistry& registry, const ClipperParams& params);

// Compact JSON text. Nothing when the writer fails (such as on a string that
// is not valid UTF-8); a state captured from an instance always writes.
[[nodiscard]] std::optional<std::string> write_state_json(const SavedState& state);

// Reads the JSON text; nothing unless all of it is one valid state. Accepts
// the object form {"version","params","fields"} and the array form
// [version, params, fields].
[[nodiscard]] std::optional<SavedState> parse_state_json(std::string_view text);

// The editor-state field: {"size":{"width":w,"height":h}}.
[[nodiscard]] std::string write_editor_state(EditorSize size);
// Also accepts [size] and a size written as [width, height].
[[nodiscard]] std::optional<EditorSize> parse_editor_state(std::string_view text);

// Applies a parsed state: "f32" values to the parameters with those IDs (taken
// as they are, even out of range), smoothers reset without a ramp once
// activated, and a readable editor-state to the editor's stored size.
// Anything unknown or of another kind is skipped. Re-initialising the plug-in
// and telling the host and editor are the caller's part.
void restore_state(const SavedState& state, const ParamRegistry& registry, ClipperParams& params);
// The persisted fields alone (a readable editor-state becomes the editor's
// stored size): all a standard takes whose host restores the parameters itself.
void restore_fields(const SavedState& state, ClipperParams& params);
