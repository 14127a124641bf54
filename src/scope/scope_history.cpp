// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "scope/scope_history.h"

#include <algorithm>

// Cuts a history down to its newest window and tells whether an append altered that window. The
// second question must be asked before trimming, which discards the older samples it compares.
void trim_history(ScopeHistory& history) noexcept {
    if (history.size() <= SCOPE_HISTORY_LENGTH) return;
    const auto newest = history.end() - static_cast<std::ptrdiff_t>(SCOPE_HISTORY_LENGTH);
    // The ranges may overlap; moving front to back works because the destination starts first.
    std::move(newest, history.end(), history.begin());
    history.resize(SCOPE_HISTORY_LENGTH);  // shrinking resize keeps the capacity
}

bool appending_changes_history(const ScopeHistory& history, std::size_t appended) noexcept {
    if (appended == 0) return false;
    // Without a full window before the append there is nothing to compare; the first test keeps
    // the subtraction from wrapping.
    if (appended > history.size() || history.size() - appended < SCOPE_HISTORY_LENGTH) return true;
    // The kept window before the append and after it, `appended` apart.
    const auto before = history.end() - static_cast<std::ptrdiff_t>(appended + SCOPE_HISTORY_LENGTH);
    const auto same = [](const ScopeSample& a, const ScopeSample& b) {
        return a.input == b.input && a.output == b.output;
    };
    return !std::equal(before, before + static_cast<std::ptrdiff_t>(SCOPE_HISTORY_LENGTH),
                       before + static_cast<std::ptrdiff_t>(appended), same);
}
