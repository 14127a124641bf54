// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Splits a frame's draw commands into batches with a GL flush between them.
//
// Mesa's software rasteriser bins a frame's triangles into a scene whose first
// 64 KiB it keeps; the rest it allocates while drawing and frees at the next
// frame, so the C library gives it back to the system and takes it again,
// with a page fault per page, at every paint. A flush rasterises the scene
// and starts another, so batches small enough to fit the kept block draw the
// same picture with no allocation in the driver.
//
// Threading: GUI thread, between ImGui::Render() and the renderer's draw.
#pragma once

#include <imgui.h>

class FlushBatches {
public:
    // Triangles' indices per batch: a binned triangle takes about 250 bytes
    // of the scene, its bins a few more.
    static constexpr unsigned INDICES_PER_BATCH = 600;

    // Inserts a flush after every INDICES_PER_BATCH indices of `data`'s
    // commands, splitting commands where needed. After the first frames the
    // command buffers hold their size: nothing is allocated.
    void split(ImDrawData& data);

private:
    ImVector<ImDrawCmd> commands_;
};
