// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Reads the current GL context's back buffer into a Picture: what the next
// buffer swap would show. Called from an editor's paint observer.
#pragma once

#include "editor/editor_window.h"
#include "test_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

inline Picture read_back(PixelSize size) {
    Picture picture{size.width, size.height, {}};
    const auto row = static_cast<std::size_t>(size.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(size.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    picture.rgba.resize(bottom_up.size());
    for (int y = 0; y < size.height; ++y) {
        std::copy_n(&bottom_up[static_cast<std::size_t>(size.height - 1 - y) * row], row,
                    &picture.rgba[static_cast<std::size_t>(y) * row]);
    }
    return picture;
}
