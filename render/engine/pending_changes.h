// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// PendingChanges: parameter changes waiting for their instant in the stream
// the plug-in runs on (input frames times the oversampling factor), handed to
// each run of the plug-in as events at their frame within it.
#pragma once

#include "engine/plugin_instance.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

class PendingChanges {
public:
    // In order of `frame`.
    void add(std::uint64_t frame, const ParamValue& change) { queue_.push_back({frame, change}); }

    // The changes before first + frames, each at its frame from `first`.
    std::span<const BlockEvent> take(std::uint64_t first, std::uint32_t frames) {
        run_.clear();
        for (; !queue_.empty() && queue_.front().frame < first + frames; queue_.pop_front())
            run_.push_back({static_cast<std::uint32_t>(queue_.front().frame - first), queue_.front().change});
        return run_;
    }

private:
    struct TimedChange {
        std::uint64_t frame;
        ParamValue change;
    };
    std::deque<TimedChange> queue_;
    std::vector<BlockEvent> run_;
};
