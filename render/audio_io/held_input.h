// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// HeldInput: a whole input file's samples in memory, interleaved float, for
// the renders that must pass over it more than once (the Gain search), then
// read back in blocks as SoundFileReader reads them.
#pragma once

#include "audio_io/sound_file.h"

#include <cstddef>
#include <vector>

struct HeldInput {
    std::vector<float> samples;  // interleaved
    int channels = 0;
    std::size_t position = 0;  // frames read back

    // Reads `reader` to its end.
    HeldInput(SoundFileReader& reader, int channels);
    [[nodiscard]] std::size_t frames() const noexcept { return samples.size() / static_cast<std::size_t>(channels); }
    // Up to `count` frames from `position` on; fewer only at the end.
    std::size_t read(float* interleaved, std::size_t count);
};
