// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "scope/scope_reader.h"

// Builds a ring shared by its two halves, and drains it into a history with the lock held
// throughout.
std::size_t ScopeReader::drain_into(ScopeHistory& history) {
    const std::lock_guard lock(mutex_);
    const std::size_t before = history.size();
    for (;;) {
        const std::size_t end = history.size();
        history.resize(end + DRAIN_RUN);
        const std::size_t popped = consumer_.pop_into(history.data() + end, DRAIN_RUN);
        history.resize(end + popped);
        // A short run means the ring was empty when the write index was last loaded.
        if (popped < DRAIN_RUN) break;
    }
    return history.size() - before;
}

ScopeTransport create_scope(std::size_t capacity) {
    auto ring = std::make_shared<ScopeRing>(capacity);
    return {ScopeProducer(ring), std::make_shared<ScopeReader>(ScopeConsumer(ring))};
}
