// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Batches of draw commands with a flush between them (see flush_batches.h).
// GUI thread only.
#include "editor/flush_batches.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>

namespace {

void flush(const ImDrawList*, const ImDrawCmd*) { glFlush(); }

}  // namespace

void FlushBatches::split(ImDrawData& data) {
    // Counts across draw lists, so a batch may begin in one list and end in the next.
    unsigned since_flush = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        // Keeps the capacity, which after the swap below is the previous list's old buffer.
        commands_.resize(0);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            // Existing callbacks keep their place and add nothing to the count.
            if (command.UserCallback != nullptr) {
                commands_.push_back(command);
                continue;
            }
            ImDrawCmd rest = command;
            while (rest.ElemCount > 0) {
                ImDrawCmd part = rest;
                // With 200 indices already counted, a command of 1500 becomes 400, flush, 600,
                // flush, 500. As 600 is a multiple of 3, cuts fall between triangles.
                part.ElemCount = std::min(rest.ElemCount, INDICES_PER_BATCH - since_flush);
                commands_.push_back(part);
                rest.IdxOffset += part.ElemCount;
                rest.ElemCount -= part.ElemCount;
                since_flush += part.ElemCount;
                if (since_flush == INDICES_PER_BATCH) {
                    // A command with a callback makes the renderer call it instead of drawing.
                    ImDrawCmd flush_command = part;
                    flush_command.ElemCount = 0;
                    flush_command.UserCallback = &flush;
                    commands_.push_back(flush_command);
                    since_flush = 0;
                }
            }
        }
        list.CmdBuffer.swap(commands_);
    }
}
