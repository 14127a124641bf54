// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/audio_buffers.h"

#include <algorithm>
#include <cstring>

// Fills the caller's channel table with the host's output pointers, each buffer first given its
// input or silence, so processing can run in place; the second function shifts such a table to a
// later frame.
std::uint32_t prepare_outputs(float* const* outputs, std::uint32_t output_count, const float* const* inputs,
                              std::uint32_t input_count, std::uint32_t frames, ChannelPointers& channels) noexcept {
    if (!outputs) return 0;
    const std::uint32_t count = std::min(output_count, MAX_CHANNELS);
    // Checked before anything is written, so a null channel leaves the buffers and `channels`
    // untouched.
    for (std::uint32_t k = 0; k < count; ++k)
        if (!outputs[k]) return 0;
    const std::size_t bytes = std::size_t{frames} * sizeof(float);
    for (std::uint32_t k = 0; k < count; ++k) {
        channels[k] = outputs[k];
        const float* source = inputs && k < input_count ? inputs[k] : nullptr;
        if (!source) {
            std::memset(channels[k], 0, bytes);
        } else if (source != channels[k]) {
            // memmove, because the two buffers may overlap without being identical.
            std::memmove(channels[k], source, bytes);
        }
    }
    return count;
}

ChannelPointers offset_channels(const ChannelPointers& channels, std::uint32_t count, std::uint32_t offset) noexcept {
    ChannelPointers result{};
    // Entries from `count` on stay null.
    for (std::uint32_t k = 0; k < count && k < MAX_CHANNELS; ++k) result[k] = channels[k] + offset;
    return result;
}
