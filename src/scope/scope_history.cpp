#include "scope/scope_history.h"

#include <algorithm>

void trim_history(ScopeHistory& history) noexcept {
    if (history.size() <= SCOPE_HISTORY_LENGTH) return;
    const auto newest = history.end() - static_cast<std::ptrdiff_t>(SCOPE_HISTORY_LENGTH);
    std::move(newest, history.end(), history.begin());
    history.resize(SCOPE_HISTORY_LENGTH);  // shrinking resize keeps the capacity
}
