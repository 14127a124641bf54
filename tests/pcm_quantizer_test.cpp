// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/pcm_quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The bulk conversion the writer uses gives each sample what the one-at-a-time
// conversion gives it, at every depth: the edges of the range, ties, values
// beyond full scale, NaN and infinities.
TEST(PcmQuantizer, ABlockQuantizesAsSamplesOneAtATime) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    std::vector<float> samples = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  0.99999994f,
                                  -0.99999994f,
                                  1.5f,
                                  -7.0f,
                                  INF,
                                  -INF,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  1e-30f,
                                  -1e-30f,
                                  0.5f,
                                  0.25f};
    // Values half a step apart at 24 bits, so ties to even are taken both ways.
    for (int k = -6; k <= 6; ++k) samples.push_back(std::ldexp(static_cast<float>(2 * k + 1), -24));
    for (int i = 0; i < 1000; ++i) samples.push_back(static_cast<float>(std::sin(i * 0.37) * 1.2));
    for (const int bits : {8, 16, 24, 32}) {
        PcmQuantizer one(bits);
        PcmQuantizer block(bits);
        std::vector<std::int32_t> bulk(samples.size());
        block.quantize(samples.data(), bulk.data(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(bulk[i], one(samples[i])) << bits << " bits, sample " << i << " = " << samples[i];
    }
}

}  // namespace
