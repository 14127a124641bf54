// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A picture saved as PNG, for people to look at what a test saw.
#pragma once

#include "test_picture.h"

#include <png.h>

#include <filesystem>

inline bool write_png(const Picture& picture, const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}
