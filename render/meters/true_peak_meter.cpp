// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "meters/true_peak_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t KEPT = TRUE_PEAK_TAPS - 1;
constexpr std::size_t AFTER = TRUE_PEAK_TAPS - TRUE_PEAK_BEFORE - 1;
// Kaiser's window shape: stopband against passband flatness up to a quarter
// of the rate, where tones read within 0.04 dB.
constexpr double KAISER_BETA = 6.0;

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Phase p of `factor` (1 … factor − 1) interpolates at p / factor of a sample
// past its sample; each phase's weights sum to 1, so a constant reads as itself.
std::vector<float> interpolation_weights(std::size_t factor) {
    std::vector<float> weights;
    const double half = TRUE_PEAK_TAPS / 2.0;
    for (std::size_t p = 1; p < factor; ++p) {
        double phase[TRUE_PEAK_TAPS];
        double sum = 0.0;
        for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j) {
            const double t = static_cast<double>(p) / static_cast<double>(factor) -
                             (static_cast<double>(j) - static_cast<double>(TRUE_PEAK_BEFORE));
            const double u = t / half;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double window = std::fabs(u) < 1.0 ? bessel_i0(KAISER_BETA * std::sqrt(1.0 - u * u)) : 0.0;
            phase[j] = sinc * window / bessel_i0(KAISER_BETA);
            sum += phase[j];
        }
        for (double w : phase) weights.push_back(static_cast<float>(w / sum));
    }
    return weights;
}

std::size_t factor_for(int sample_rate) {
    if (sample_rate < 96000) return 8;
    if (sample_rate < 192000) return 4;
    if (sample_rate < 384000) return 2;
    return 1;
}

const std::vector<float>& weights_for(std::size_t factor) {
    static const std::vector<float> EIGHT = interpolation_weights(8), FOUR = interpolation_weights(4),
                                    TWO = interpolation_weights(2), ONE;
    return factor == 8 ? EIGHT : factor == 4 ? FOUR : factor == 2 ? TWO : ONE;
}

}  // namespace

TruePeakMeter::TruePeakMeter(int channels, int sample_rate, SimdLevel level)
    : kernels_(true_peak_kernels(level)),
      weights_(weights_for(factor_for(sample_rate))),
      phases_(factor_for(sample_rate) - 1),
      channels_(channels),
      history_(static_cast<std::size_t>(std::max(channels, 0)), std::vector<float>(KEPT, 0.0f)) {}

void TruePeakMeter::add(const float* interleaved, std::size_t frames) {
    if (frames == 0) return;
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float>& samples = history_[c];
        samples.resize(KEPT + frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = interleaved[i * channels + c];
            samples[KEPT + i] = std::isfinite(v) ? v : 0.0f;
        }
        // Values after the last AFTER samples need samples not yet here.
        peak_ = std::max(peak_, kernels_.peak(samples.data() + TRUE_PEAK_BEFORE, frames, weights_.data(), phases_));
        std::copy(samples.end() - KEPT, samples.end(), samples.begin());
        samples.resize(KEPT);
    }
}

double TruePeakMeter::peak() const {
    float peak = peak_;
    for (const std::vector<float>& kept : history_) {
        std::vector<float> tail(kept);
        tail.resize(KEPT + AFTER, 0.0f);
        peak = std::max(peak, kernels_.peak(tail.data() + TRUE_PEAK_BEFORE, AFTER, weights_.data(), phases_));
    }
    return peak;
}
