// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ScopeReader: the consumer half of the scope ring behind a mutex, shared by
// the plug-in instance (which only hands out references) and the editor's
// frame update. Only the GUI thread takes the mutex; the audio thread never does.
#pragma once

#include "scope/scope_history.h"
#include "scope/scope_ring.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

class ScopeReader {
public:
    static constexpr std::size_t DRAIN_RUN = 4096;

    explicit ScopeReader(ScopeConsumer consumer) noexcept : consumer_(std::move(consumer)) {}

    // Appends every available sample to `history` and returns how many. Pops
    // in runs of DRAIN_RUN, each published at once, so the producer regains
    // space during a long drain. GUI thread only.
    std::size_t drain_into(ScopeHistory& history);

private:
    std::mutex mutex_;
    ScopeConsumer consumer_;
};

struct ScopeTransport {
    ScopeProducer producer;
    std::shared_ptr<ScopeReader> reader;
};

// A new empty ring of `capacity` samples and its two halves.
[[nodiscard]] ScopeTransport create_scope(std::size_t capacity);
