// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// EditorState: the editor window's state that outlives the window. The size is
// saved with the host's project; the scale factor and the open flag are not.
//
// Threading: each field (the width × height pair counting as one) is an atomic
// cell, so any thread sees the old or the new value, never a mix.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>

struct EditorSize {  // logical points
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

inline constexpr EditorSize DEFAULT_EDITOR_SIZE{260.0f, 360.0f};

class EditorState {
public:
    [[nodiscard]] EditorSize size() const noexcept {
        return std::bit_cast<EditorSize>(size_.load(std::memory_order_acquire));
    }
    void set_size(EditorSize size) noexcept {
        size_.store(std::bit_cast<std::uint64_t>(size), std::memory_order_release);
    }

    [[nodiscard]] std::optional<float> host_scale_factor() const noexcept {
        const float scale = host_scale_factor_.load(std::memory_order_acquire);
        if (std::isnan(scale)) return std::nullopt;
        return scale;
    }
    void set_host_scale_factor(std::optional<float> scale) noexcept {
        host_scale_factor_.store(scale.value_or(NONE), std::memory_order_release);
    }

    [[nodiscard]] bool open() const noexcept { return open_.load(std::memory_order_acquire); }
    void set_open(bool open) noexcept { open_.store(open, std::memory_order_release); }

private:
    static constexpr float NONE = std::numeric_limits<float>::quiet_NaN();

    // One 64-bit word, so the pair is lock-free with every compiler's atomics.
    std::atomic<std::uint64_t> size_{std::bit_cast<std::uint64_t>(DEFAULT_EDITOR_SIZE)};
    std::atomic<float> host_scale_factor_{NONE};  // NaN: none given
    std::atomic<bool> open_{false};

    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
