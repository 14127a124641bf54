// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Fuzz target: text typed into a host for a parameter value. No text may
// crash the parsers, and whatever reads as a value must be a normalized value
// in 0 … 1 that can be shown as text again.
//
// Threading: single-threaded, as libFuzzer calls it.
#include "lib/clipper_params.h"
#include "params/value_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    static ClipperParams params;
    for (const auto& entry : params.param_list()) {
        const auto normalized = entry.param->value_from_text(text);
        if (!normalized) continue;
        if (!(*normalized >= 0.0f && *normalized <= 1.0f)) std::abort();
        (void)entry.param->value_text(*normalized, true);
    }
    (void)read_decimal(text);
    return 0;
}
