// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/held_input.h"

#include <algorithm>

// Loads the reader block by block, growing samples by 65536 frames and trimming to what arrived
// until a read returns nothing; the declared length only sizes the reservation, so an unknown one
// still loads whole.
HeldInput::HeldInput(SoundFileReader& reader, int channels_) : channels(channels_) {
    constexpr std::size_t BLOCK = 65536;
    const auto width = static_cast<std::size_t>(channels);
    if (reader.info().frames > 0) samples.reserve(static_cast<std::size_t>(reader.info().frames) * width);
    for (;;) {
        const std::size_t held = samples.size();
        samples.resize(held + BLOCK * width);
        const std::size_t frames = reader.read(samples.data() + held, BLOCK);
        samples.resize(held + frames * width);
        if (frames == 0) break;
    }
}

std::size_t HeldInput::read(float* interleaved, std::size_t count) {
    // With position at frames() this gives 0, which tells the caller the input is over.
    const std::size_t frames = std::min(count, this->frames() - position);
    const auto width = static_cast<std::size_t>(channels);
    std::copy_n(samples.data() + position * width, frames * width, interleaved);
    position += frames;
    return frames;
}
