// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// TruePeakMeter: the largest magnitude of the band-limited waveform a file's
// samples describe, found between the samples by oversampling to at least
// 705.6 kHz (16× below 88.2 kHz, 8×, 4×, 2× up to 705.6 kHz) through a
// Kaiser-windowed sinc over 44 samples. Tones from 20 Hz to 20 kHz read
// within 0.05 dB of their reconstructed peak at 44.1 kHz and above, at any
// phase (the interpolator's error 0.011 dB, the grid's 0.035 dB), where
// BS.1770's 4× reading may be more than 0.5 dB short. Content above 0.4535
// of the rate (a hard clip's folded harmonics) is read as a DAC's
// reconstruction filter passes it: less and less towards the Nyquist
// frequency. The waveform is zero before the first sample and after the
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
    std::size_t factor_;
    const std::vector<float>& weights_;
    int channels_;
    // Per channel: the last TAPS - 1 samples, whose values after them wait for
    // the samples that follow, then room for the next block.
    std::vector<std::vector<float>> history_;
    float peak_ = 0.0f;
};
