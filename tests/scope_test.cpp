// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The scope ring's capacity and index wrap, the drain and the history trim.
#include "scope/scope_history.h"
#include "scope/scope_reader.h"
#include "scope/scope_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Encodes the index in both channels, with the output negated, so a lost, repeated or reordered
// sample shows up and so do swapped channels. Floats hold whole numbers exactly up to 2^24.
ScopeSample sample(std::size_t i) { return {static_cast<float>(i), -static_cast<float>(i)}; }

// Both ends work on one shared ring, which is declared first because the producer and consumer are
// initialised from it. Keeping the pointer lets tests read the indices directly.
struct Ring {
    std::shared_ptr<ScopeRing> ring = std::make_shared<ScopeRing>(SCOPE_RING_CAPACITY);
    ScopeProducer producer{ring};
    ScopeConsumer consumer{ring};
};

TEST(ScopeRing, HoldsExactlyItsCapacity) {
    Ring r;
    for (std::size_t i = 0; i < SCOPE_RING_CAPACITY; ++i) ASSERT_TRUE(r.producer.push(sample(i))) << i;
    EXPECT_FALSE(r.producer.push(sample(99999)));
    // When full, the write index equals the capacity and has not wrapped to 0, so a full ring
    // differs from an empty one. The refused push has not moved it.
    EXPECT_EQ(r.ring->write_index.load(), SCOPE_RING_CAPACITY);
    EXPECT_EQ(r.consumer.pop()->input, 0.0f);
    // One pop frees exactly one slot: this push fits and the next is refused.
    EXPECT_TRUE(r.producer.push(sample(SCOPE_RING_CAPACITY)));
    EXPECT_FALSE(r.producer.push(sample(99999)));
    // Starts at 1 because sample 0 is already out, and ends with the sample pushed after it. The
    // refused 99999 must not turn up.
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
        // Up to 1000 go in and 700 come out per round, so the backlog grows by 300. After two
        // capacities of pushes it is roughly 0.6 of the capacity, which leaves room for every
        // push.
        for (int k = 0; k < 1000 && next_in < 2 * SCOPE_RING_CAPACITY; ++k)
            ASSERT_TRUE(r.producer.push(sample(next_in++)));
        for (int k = 0; k < 700 && next_out < next_in; ++k) {
            const auto popped = r.consumer.pop();
            ASSERT_TRUE(popped.has_value());
            ASSERT_EQ(popped->input, static_cast<float>(next_out++));
        }
    }
    // Both indices are back at 0 after twice the capacity, so they run over two turns of the slots
    // before wrapping.
    EXPECT_EQ(r.ring->read_index.load(), 0u);
    EXPECT_EQ(r.ring->write_index.load(), 0u);
    EXPECT_FALSE(r.consumer.pop().has_value());
    EXPECT_TRUE(r.producer.push(sample(7)));
    EXPECT_EQ(r.consumer.pop()->input, 7.0f);
}

TEST(ScopeReader, DrainAppendsEverythingInOrderAndEmptyDrainChangesNothing) {
    auto [producer, reader] = create_scope(SCOPE_RING_CAPACITY);
    // The sample already present shows that a drain appends and does not replace; the new ones
    // therefore start at index 1.
    ScopeHistory history = {sample(1000)};
    EXPECT_EQ(reader->drain_into(history), 0u);
    ASSERT_EQ(history.size(), 1u);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_TRUE(producer.push(sample(i)));
    EXPECT_EQ(reader->drain_into(history), 100u);
    ASSERT_EQ(history.size(), 101u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(history[i + 1].input, static_cast<float>(i));
    EXPECT_EQ(reader->drain_into(history), 0u);
    EXPECT_EQ(history.size(), 101u);
}

TEST(ScopeHistory, TrimKeepsNewest8192InOrder) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{8191}, std::size_t{8192}, std::size_t{8193}, std::size_t{40960}}) {
        SCOPED_TRACE(length);
        ScopeHistory history;
        for (std::size_t i = 0; i < length; ++i) history.push_back(sample(i));
        // Trimming must leave the allocation alone, so the capacity is compared afterwards.
        const auto capacity = history.capacity();
        trim_history(history);
        const std::size_t kept = std::min(length, SCOPE_HISTORY_LENGTH);
        ASSERT_EQ(history.size(), kept);
        EXPECT_EQ(history.capacity(), capacity);
        // With 8193 samples 8192 are kept and the first is sample 1; with 40960 the first is
        // sample 32768.
        for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(history[i].input, static_cast<float>(length - kept + i));
    }
}

// Whether an append changes what the trim keeps: the editor repaints on it.
TEST(ScopeHistory, AppendingChangesTheHistoryUnlessAFullOneSlidesOverARepeat) {
    // These lambdas capture nothing, so they convert to the plain function pointer in Case.
    const auto constant = [](std::size_t) { return ScopeSample{0.0f, 0.0f}; };
    const auto period_4 = [](std::size_t i) { return sample(i % 4); };
    const auto ramp = [](std::size_t i) { return sample(i); };
    struct Case {
        const char* name;
        std::size_t before;
        std::size_t appended;
        ScopeSample (*signal)(std::size_t);
        bool changes;
    };
    // An append of n leaves a full history unchanged only if each kept sample equals the one n
    // places earlier. With period 4 that holds for 8 but not for 6. A history that is still
    // filling grows, so even silence changes it.
    const Case cases[] = {
        {"nothing appended", SCOPE_HISTORY_LENGTH, 0, ramp, false},
        {"silence into a full history of silence", SCOPE_HISTORY_LENGTH, 512, constant, false},
        {"more silence than the history holds", SCOPE_HISTORY_LENGTH, 3 * SCOPE_HISTORY_LENGTH, constant, false},
        {"a repeat of the appended length", SCOPE_HISTORY_LENGTH, 8, period_4, false},
        {"a repeat of another length", SCOPE_HISTORY_LENGTH, 6, period_4, true},
        {"a moving signal", SCOPE_HISTORY_LENGTH, 1, ramp, true},
        {"silence into a history still filling", 100, 50, constant, true},
        {"silence filling the history up", SCOPE_HISTORY_LENGTH - 1, 1, constant, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopeHistory history;
        // The history passed in already contains the appended samples at its end; the count tells
        // the function where they begin.
        for (std::size_t i = 0; i < c.before + c.appended; ++i) history.push_back(c.signal(i));
        EXPECT_EQ(appending_changes_history(history, c.appended), c.changes);
    }
    ScopeHistory one_different(SCOPE_HISTORY_LENGTH + 16, ScopeSample{0.0f, 0.0f});
    // The kept window moves from start 0 to start 16, so this sample goes from position 20 to
    // position 4.
    one_different[20].output = 0.5f;  // kept before, and slides by 16 when 16 are appended
    EXPECT_TRUE(appending_changes_history(one_different, 16));
}

// Bulk pops of odd lengths over two full turns of the indices (slot and index
// wrap alike), interleaved with single pops, and a full ring freed by one.
TEST(ScopeRing, BulkPopsKeepOrderAcrossTheWrapAndFreeSpace) {
    Ring r;
    // One more than the ring can hold, so asking for out.size() always asks for more than is
    // there.
    std::vector<ScopeSample> out(SCOPE_RING_CAPACITY + 1);
    std::size_t next_in = 0;
    std::size_t next_out = 0;
    for (int round = 0; next_out < 2 * SCOPE_RING_CAPACITY; ++round) {
        // Stops early when the ring is full. next_in advances only after a successful push, so a
        // refused sample is tried again next round.
        for (int k = 0; k < 3001 && r.producer.push(sample(next_in)); ++k) ++next_in;
        if (round % 3 == 0 && next_out < next_in) {
            ASSERT_EQ(r.consumer.pop()->input, sample(next_out++).input);
        }
        const std::size_t asked = round % 2 == 0 ? 1999 : out.size();
        const std::size_t popped = r.consumer.pop_into(out.data(), asked);
        // A bulk pop returns the smaller of what was asked and what is stored; it neither waits
        // nor fails when short.
        ASSERT_EQ(popped, std::min(asked, next_in - next_out));
        for (std::size_t i = 0; i < popped; ++i) ASSERT_EQ(out[i].output, sample(next_out++).output);
    }
    EXPECT_EQ(r.consumer.pop_into(out.data(), out.size()), next_in - next_out);

    for (std::size_t i = 0; i < SCOPE_RING_CAPACITY; ++i) ASSERT_TRUE(r.producer.push(sample(i)));
    EXPECT_FALSE(r.producer.push(sample(0)));
    // Taking 10 at once from a full ring frees exactly 10 slots: ten pushes succeed and the
    // eleventh is refused.
    EXPECT_EQ(r.consumer.pop_into(out.data(), 10), 10u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(r.producer.push(sample(i)));
    EXPECT_FALSE(r.producer.push(sample(0)));
    // Asking for nothing returns 0 even though the ring is full.
    EXPECT_EQ(r.consumer.pop_into(out.data(), 0), 0u);
}

}  // namespace
