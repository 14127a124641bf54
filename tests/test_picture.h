// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A window's picture as tests read it back (top-down RGBA rows), with the few
// questions the editor tests ask of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    [[nodiscard]] const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
    // Opaque black: what the editor clears to.
    [[nodiscard]] bool black(int x, int y) const {
        const auto* p = at(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
    }
    // Non-black pixels in [x0, x1) × [y0, y1).
    [[nodiscard]] int lit(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) count += black(x, y) ? 0 : 1;
        }
        return count;
    }
    // Pixels in [x0, x1) × [y0, y1) whose colour differs from `other`'s.
    [[nodiscard]] int differing(const Picture& other, int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) count += std::equal(at(x, y), at(x, y) + 3, other.at(x, y)) ? 0 : 1;
        }
        return count;
    }
};
