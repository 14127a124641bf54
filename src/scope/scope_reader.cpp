#include "scope/scope_reader.h"

void ScopeReader::drain_into(ScopeHistory& history) {
    const std::lock_guard lock(mutex_);
    while (const auto sample = consumer_.pop()) history.push_back(*sample);
}

ScopeTransport create_scope(std::size_t capacity) {
    auto ring = std::make_shared<ScopeRing>(capacity);
    return {ScopeProducer(ring), std::make_shared<ScopeReader>(ScopeConsumer(ring))};
}
