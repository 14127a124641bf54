// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Output buffers made ready for in-place processing, for both plug-in
// standards: each output channel gets a copy of the input channel of the same
// index (nothing to do when the host shares the buffer), or silence when there
// is no such input. Audio thread; never allocates.
#pragma once

#include <array>
#include <cstdint>

// More than the stereo layout, so an odd host still gets its channels processed.
inline constexpr std::uint32_t MAX_CHANNELS = 16;

using ChannelPointers = std::array<float*, MAX_CHANNELS>;

// Returns how many channels `channels` holds; 0 when the outputs are unusable
// (missing, or a null channel), which still lets the smoothers advance.
std::uint32_t prepare_outputs(float* const* outputs, std::uint32_t output_count, const float* const* inputs,
                              std::uint32_t input_count, std::uint32_t frames, ChannelPointers& channels) noexcept;

// The same channels starting `offset` frames later.
[[nodiscard]] ChannelPointers offset_channels(const ChannelPointers& channels, std::uint32_t count,
                                              std::uint32_t offset) noexcept;
