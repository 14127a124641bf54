// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Looking up what an LV2 host passes in its null-terminated feature list.
// Any thread.
#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

// The data of the feature named `uri`, or null when the host does not offer it
// (or offers it without data).
[[nodiscard]] inline void* lv2_feature_data(const LV2_Feature* const* features, const char* uri) noexcept {
    for (; features && *features; ++features) {
        if ((*features)->URI && std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    }
    return nullptr;
}
