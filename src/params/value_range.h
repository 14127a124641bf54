// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ValueRange: the linear mapping between a parameter's plain value (in its
// unit) and the normalized 0 … 1 value hosts see. Pure, thread-agnostic.
#pragma once

#include <algorithm>

struct ValueRange {
    float minimum = 0.0f;
    float maximum = 1.0f;

    // Clamps into the range first, so the result is always in 0 … 1 for
    // finite input. NaN passes through; callers reject it before this point.
    [[nodiscard]] constexpr float normalize(float plain) const noexcept {
        if (maximum <= minimum) return 0.0f;
        const float clamped = std::clamp(plain, minimum, maximum);
        return (clamped - minimum) / (maximum - minimum);
    }

    [[nodiscard]] constexpr float denormalize(float normalized) const noexcept {
        const float clamped = std::clamp(normalized, 0.0f, 1.0f);
        return minimum + clamped * (maximum - minimum);
    }
};
