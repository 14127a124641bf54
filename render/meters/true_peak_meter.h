// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// TruePeakMeter: the largest magnitude of the band-limited waveform a file's
// samples describe, found between the samples by oversampling (8× below
// 96 kHz, 4× below 192 kHz, 2× below 384 kHz) through a Kaiser-windowed sinc
// over 12 samples. Tones up to a quarter of the rate read within 0.04 dB of
// their reconstructed peak at any phase, where BS.1770's 4× reading may be
// 0.17 dB short. The waveform is zero before the first sample and after the
// last; samples that are not finite count as zero. One meter per file and thread.
#pragma once

#include "meters/true_peak_kernels.h"
#include "simd/simd_level.h"

#include <cstddef>
#include <vector>

class TruePeakMeter {
public:
    TruePeakMeter(int channels, int sample_rate, SimdLevel level = best_simd_level());

    void add(const float* interleaved, std::size_t frames);
    // Linear; 0 for digital silence.
    [[nodiscard]] double peak() const;

private:
    const TruePeakKernels& kernels_;
    const std::vector<float>& weights_;
    std::size_t phases_;
    int channels_;
    // Per channel: the last TAPS - 1 samples, whose values after them wait for
    // the samples that follow, then room for the next block.
    std::vector<std::vector<float>> history_;
    float peak_ = 0.0f;
};
