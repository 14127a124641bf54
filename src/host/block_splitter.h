// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The sample-accurate automation loop both plug-in standards share: apply
// every change due at the start of a sub-block, process up to the next
// change, repeat until the block is done.
//
// Audio thread; allocation-free as long as the callbacks are.
#pragma once

#include <algorithm>
#include <cstdint>

// `apply_due(start)` applies the changes due at frame `start` and returns the
// frame of the next change after it (anything ≥ frames when none is left).
// `sub_block(start, end)` then runs for [start, end), also when it is empty —
// a block of no frames still has its changes applied and one (empty) sub-block.
template <typename ApplyDue, typename SubBlock>
void split_block(std::uint32_t frames, ApplyDue&& apply_due, SubBlock&& sub_block) {
    std::uint32_t start = 0;
    while (true) {
        const std::uint32_t end = std::min<std::uint32_t>(apply_due(start), frames);
        sub_block(start, std::max(start, end));
        if (end <= start || end >= frames) break;
        start = end;
    }
}
