// The scope ring's capacity and index wrap, the drain and the history trim.
#include "scope/scope_history.h"
#include "scope/scope_reader.h"
#include "scope/scope_ring.h"

#include <gtest/gtest.h>

namespace {

ScopeSample sample(std::size_t i) { return {static_cast<float>(i), -static_cast<float>(i)}; }

struct Ring {
    std::shared_ptr<ScopeRing> ring = std::make_shared<ScopeRing>(SCOPE_RING_CAPACITY);
    ScopeProducer producer{ring};
    ScopeConsumer consumer{ring};
};

TEST(ScopeRing, HoldsExactlyItsCapacity) {
    Ring r;
    for (std::size_t i = 0; i < SCOPE_RING_CAPACITY; ++i) ASSERT_TRUE(r.producer.push(sample(i))) << i;
    EXPECT_FALSE(r.producer.push(sample(99999)));
    EXPECT_EQ(r.ring->write_index.load(), SCOPE_RING_CAPACITY);
    EXPECT_EQ(r.consumer.pop()->input, 0.0f);
    EXPECT_TRUE(r.producer.push(sample(SCOPE_RING_CAPACITY)));
    EXPECT_FALSE(r.producer.push(sample(99999)));
    for (std::size_t i = 1; i <= SCOPE_RING_CAPACITY; ++i) {
        const auto popped = r.consumer.pop();
        ASSERT_TRUE(popped.has_value()) << i;
        ASSERT_EQ(popped->input, sample(i).input);
        ASSERT_EQ(popped->output, sample(i).output);
    }
    EXPECT_FALSE(r.consumer.pop().has_value());
}

TEST(ScopeRing, TwoFullIndexTurnsKeepOrder) {
    Ring r;
    std::size_t next_in = 0;
    std::size_t next_out = 0;
    // Uneven batches so the wrap happens mid-batch on both sides.
    while (next_out < 2 * SCOPE_RING_CAPACITY) {
        for (int k = 0; k < 1000 && next_in < 2 * SCOPE_RING_CAPACITY; ++k) ASSERT_TRUE(r.producer.push(sample(next_in++)));
        for (int k = 0; k < 700 && next_out < next_in; ++k) {
            const auto popped = r.consumer.pop();
            ASSERT_TRUE(popped.has_value());
            ASSERT_EQ(popped->input, static_cast<float>(next_out++));
        }
    }
    EXPECT_EQ(r.ring->read_index.load(), 0u);
    EXPECT_EQ(r.ring->write_index.load(), 0u);
    EXPECT_FALSE(r.consumer.pop().has_value());
    EXPECT_TRUE(r.producer.push(sample(7)));
    EXPECT_EQ(r.consumer.pop()->input, 7.0f);
}

TEST(ScopeReader, DrainAppendsEverythingInOrderAndEmptyDrainChangesNothing) {
    auto [producer, reader] = create_scope(SCOPE_RING_CAPACITY);
    ScopeHistory history = {sample(1000)};
    reader->drain_into(history);
    ASSERT_EQ(history.size(), 1u);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_TRUE(producer.push(sample(i)));
    reader->drain_into(history);
    ASSERT_EQ(history.size(), 101u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(history[i + 1].input, static_cast<float>(i));
    reader->drain_into(history);
    EXPECT_EQ(history.size(), 101u);
}

TEST(ScopeHistory, TrimKeepsNewest8192InOrder) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{8191}, std::size_t{8192}, std::size_t{8193},
                                     std::size_t{40960}}) {
        SCOPED_TRACE(length);
        ScopeHistory history;
        for (std::size_t i = 0; i < length; ++i) history.push_back(sample(i));
        const auto capacity = history.capacity();
        trim_history(history);
        const std::size_t kept = std::min(length, SCOPE_HISTORY_LENGTH);
        ASSERT_EQ(history.size(), kept);
        EXPECT_EQ(history.capacity(), capacity);
        for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(history[i].input, static_cast<float>(length - kept + i));
    }
}

}  // namespace
