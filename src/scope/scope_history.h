// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ScopeHistory: the editor's record of the newest scope samples, oldest first.
// GUI thread only; its storage grows as needed and is never shrunk.
#pragma once

#include "scope/scope_ring.h"

#include <cstddef>
#include <vector>

inline constexpr std::size_t SCOPE_HISTORY_LENGTH = 8192;

using ScopeHistory = std::vector<ScopeSample>;

// Keeps the newest SCOPE_HISTORY_LENGTH samples, in order.
void trim_history(ScopeHistory& history) noexcept;

// Whether the newest `appended` samples of `history`, not yet trimmed, change
// what trimming keeps: a history that was full and slides over a stretch that
// repeats with that period (silence, for one) keeps the same sequence.
[[nodiscard]] bool appending_changes_history(const ScopeHistory& history, std::size_t appended) noexcept;
