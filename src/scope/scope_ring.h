// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ScopeRing: a wait-free single-producer, single-consumer queue of ScopeSample.
//
// Contract: exactly one producer (the audio thread, through ScopeProducer) and
// one consumer (the editor, through ScopeConsumer, guarded by ScopeReader's
// mutex). Indices run over 0 … 2·capacity − 1, so a full and an empty ring
// differ without a spare slot. The producer writes a slot, then publishes the
// write index (release); the consumer loads it (acquire) before reading slots,
// and publishes the read index (release) after reading. Each side caches the
// other's index and reloads it only when the cache says full (producer) or
// empty (consumer). Neither side ever blocks, allocates or overwrites.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

struct ScopeSample {
    float input;   // channel 0 after the input gain, before clipping
    float output;  // channel 0 after clipping
};

inline constexpr std::size_t SCOPE_RING_CAPACITY = 32768;

inline constexpr std::size_t CACHE_LINE = 128;  // two 64-byte lines: adjacent-line prefetch

struct alignas(CACHE_LINE) ScopeRing {
    explicit ScopeRing(std::size_t slot_count)
        : storage(new ScopeSample[slot_count]), capacity(slot_count) {}  // slots left uninitialised
    ~ScopeRing() { delete[] storage; }
    ScopeRing(const ScopeRing&) = delete;
    ScopeRing& operator=(const ScopeRing&) = delete;

    alignas(CACHE_LINE) std::atomic<std::size_t> read_index{0};   // consumer writes
    alignas(CACHE_LINE) std::atomic<std::size_t> write_index{0};  // producer writes
    alignas(CACHE_LINE) ScopeSample* const storage;
    const std::size_t capacity;

    [[nodiscard]] std::size_t slot(std::size_t index) const noexcept {
        return index < capacity ? index : index - capacity;
    }
    [[nodiscard]] std::size_t successor(std::size_t index) const noexcept {
        return index < 2 * capacity - 1 ? index + 1 : 0;
    }
    [[nodiscard]] std::size_t stored(std::size_t read, std::size_t write) const noexcept {
        return read <= write ? write - read : write - read + 2 * capacity;
    }
};

static_assert(offsetof(ScopeRing, read_index) % CACHE_LINE == 0);
static_assert(offsetof(ScopeRing, write_index) - offsetof(ScopeRing, read_index) >= CACHE_LINE);
static_assert(offsetof(ScopeRing, storage) - offsetof(ScopeRing, write_index) >= CACHE_LINE);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// Free slots handed to the producer, in ring order: the second span is used
// only when the first one reaches the end of the storage.
struct ScopeSpans {
    ScopeSample* first = nullptr;
    std::size_t first_count = 0;
    ScopeSample* second = nullptr;
    std::size_t second_count = 0;

    [[nodiscard]] std::size_t size() const noexcept { return first_count + second_count; }
};

// Writing half; audio thread only.
class ScopeProducer {
public:
    explicit ScopeProducer(std::shared_ptr<ScopeRing> ring) noexcept : ring_(std::move(ring)) {}

    // Stores the sample, or reports the ring full and drops it.
    [[nodiscard]] bool push(ScopeSample sample) noexcept {
        const ScopeSpans spans = reserve(1);
        if (spans.size() == 0) return false;
        *spans.first = sample;
        commit(1);
        return true;
    }

    // Up to `count` free slots; fewer (down to none) when the consumer is
    // behind. Nothing is visible to the consumer before `commit`.
    [[nodiscard]] ScopeSpans reserve(std::size_t count) noexcept {
        ScopeRing& ring = *ring_;
        const std::size_t write = write_index_;
        std::size_t free = ring.capacity - ring.stored(cached_read_index_, write);
        if (free < count) {
            cached_read_index_ = ring.read_index.load(std::memory_order_acquire);
            free = ring.capacity - ring.stored(cached_read_index_, write);
        }
        const std::size_t taken = count < free ? count : free;
        const std::size_t slot = ring.slot(write);
        const std::size_t to_end = ring.capacity - slot;
        const std::size_t first_count = taken < to_end ? taken : to_end;
        return {ring.storage + slot, first_count, ring.storage, taken - first_count};
    }

    // Publishes the first `count` slots of the last reservation, written
    // before this call, with one release store.
    void commit(std::size_t count) noexcept {
        ScopeRing& ring = *ring_;
        std::size_t next = write_index_ + count;
        if (next >= 2 * ring.capacity) next -= 2 * ring.capacity;
        ring.write_index.store(next, std::memory_order_release);
        write_index_ = next;
    }

private:
    std::shared_ptr<ScopeRing> ring_;
    std::size_t write_index_ = 0;
    std::size_t cached_read_index_ = 0;
};

// Reading half; one thread at a time (ScopeReader's mutex sees to that).
class ScopeConsumer {
public:
    explicit ScopeConsumer(std::shared_ptr<ScopeRing> ring) noexcept : ring_(std::move(ring)) {}

    // The oldest sample, or nothing when the ring is empty.
    [[nodiscard]] std::optional<ScopeSample> pop() noexcept {
        ScopeRing& ring = *ring_;
        const std::size_t read = read_index_;
        if (read == cached_write_index_) {
            cached_write_index_ = ring.write_index.load(std::memory_order_acquire);
            if (read == cached_write_index_) return std::nullopt;
        }
        const ScopeSample sample = ring.storage[ring.slot(read)];
        const std::size_t next = ring.successor(read);
        ring.read_index.store(next, std::memory_order_release);
        read_index_ = next;
        return sample;
    }

    // Copies up to `count` of the oldest samples to `out`, oldest first, and
    // publishes the read index once for all of them. Returns how many.
    [[nodiscard]] std::size_t pop_into(ScopeSample* out, std::size_t count) noexcept {
        ScopeRing& ring = *ring_;
        std::size_t read = read_index_;
        if (ring.stored(read, cached_write_index_) < count) {
            cached_write_index_ = ring.write_index.load(std::memory_order_acquire);
        }
        count = std::min(count, ring.stored(read, cached_write_index_));
        for (std::size_t copied = 0; copied < count;) {
            const std::size_t slot = ring.slot(read);
            const std::size_t run = std::min(count - copied, ring.capacity - slot);  // up to the storage's end
            std::copy_n(ring.storage + slot, run, out + copied);
            copied += run;
            read += run;
            if (read == 2 * ring.capacity) read = 0;
        }
        ring.read_index.store(read, std::memory_order_release);
        read_index_ = read;
        return count;
    }

private:
    std::shared_ptr<ScopeRing> ring_;
    std::size_t read_index_ = 0;
    std::size_t cached_write_index_ = 0;
};
