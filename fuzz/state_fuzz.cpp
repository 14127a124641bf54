// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Fuzz target: saved-state text as a host might hand it back. Whatever parses
// must restore without fault and write back into text that parses to the
// same state; an instance after any restore must save a loadable state.
//
// Threading: single-threaded, as libFuzzer calls it.
#include "host/saved_state.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto editor_size = parse_editor_state(text)) {
        if (parse_editor_state(write_editor_state(*editor_size)) != editor_size) std::abort();
    }

    const auto state = parse_state_json(text);
    if (!state) return 0;
    const auto rewritten = write_state_json(*state);
    if (!rewritten || parse_state_json(*rewritten) != state) std::abort();

    ClipperParams params;
    const ParamRegistry registry(params);
    // Odd lengths restore into an active instance, so both smoother paths run.
    if (size % 2 == 1) params.activate(48'000.0f);
    restore_state(*state, registry, params);
    const auto saved = write_state_json(capture_state(registry, params));
    if (!saved || !parse_state_json(*saved)) std::abort();
    return 0;
}
