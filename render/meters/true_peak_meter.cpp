// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "meters/true_peak_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t KEPT = TRUE_PEAK_TAPS - 1;
constexpr std::size_t AFTER = TRUE_PEAK_TAPS - TRUE_PEAK_BEFORE - 1;
// Kaiser's window shape, with 44 taps: within 0.011 dB of the waveform up
// to 0.4535 of the rate (20 kHz at 44.1 kHz), half the level at the Nyquist
// frequency, and its images rejected from 0.5465 of the rate on.
constexpr double KAISER_BETA = 6.5;

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Phase p's weights, each phase's summing to 1, so a constant reads as itself.
std::array<double, TRUE_PEAK_TAPS> phase_weights(std::size_t p, std::size_t factor) {
    std::array<double, TRUE_PEAK_TAPS> phase{};
    const double half = TRUE_PEAK_TAPS / 2.0;
    double sum = 0.0;
    for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j) {
        const double t = static_cast<double>(p) / static_cast<double>(factor) -
                         (static_cast<double>(j) - static_cast<double>(TRUE_PEAK_BEFORE));
        const double u = t / half;
        const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        const double window = std::fabs(u) < 1.0 ? bessel_i0(KAISER_BETA * std::sqrt(1.0 - u * u)) : 0.0;
        phase[j] = sinc * window;
        sum += phase[j];
    }
    for (double& w : phase) w /= sum;
    return phase;
}

// The kernels' layout (true_peak_kernels.h): mirrored sums and differences.
std::vector<float> interpolation_weights(std::size_t factor) {
    std::vector<float> weights;
    for (std::size_t p = 1; 2 * p <= factor; ++p) {
        const std::array<double, TRUE_PEAK_TAPS> w = phase_weights(p, factor);
        for (std::size_t j = 0; j < TRUE_PEAK_HALF; ++j)
            weights.push_back(static_cast<float>((w[j] + w[TRUE_PEAK_TAPS - 1 - j]) / 2.0));
        if (2 * p == factor) break;
        for (std::size_t j = 0; j < TRUE_PEAK_HALF; ++j)
            weights.push_back(static_cast<float>((w[j] - w[TRUE_PEAK_TAPS - 1 - j]) / 2.0));
    }
    return weights;
}

// An oversampled rate of at least 705.6 kHz: between its points a tone of
// 20 kHz peaks at most 0.035 dB above them (1 / cos(π · 20 kHz / rate)).
std::size_t factor_for(int sample_rate) {
    if (sample_rate < 88200) return 16;
    if (sample_rate < 176400) return 8;
    if (sample_rate < 352800) return 4;
    if (sample_rate < 705600) return 2;
    return 1;
}

const std::vector<float>& weights_for(std::size_t factor) {
    static const std::vector<float> SIXTEEN = interpolation_weights(16), EIGHT = interpolation_weights(8),
                                    FOUR = interpolation_weights(4), TWO = interpolation_weights(2), ONE;
    switch (factor) {
        case 16:
            return SIXTEEN;
        case 8:
            return EIGHT;
        case 4:
            return FOUR;
        case 2:
            return TWO;
        default:
            return ONE;
    }
}

}  // namespace

TruePeakMeter::TruePeakMeter(int channels, int sample_rate, SimdLevel level)
    : kernels_(true_peak_kernels(level)),
      factor_(factor_for(sample_rate)),
      weights_(weights_for(factor_)),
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
        peak_ = std::max(peak_, kernels_.peak(samples.data() + TRUE_PEAK_BEFORE, frames, weights_.data(), factor_,
                                                  peak_ * TRUE_PEAK_REFINE));
        std::copy(samples.end() - KEPT, samples.end(), samples.begin());
        samples.resize(KEPT);
    }
}

double TruePeakMeter::peak() const {
    float peak = peak_;
    for (const std::vector<float>& kept : history_) {
        std::vector<float> tail(kept);
        tail.resize(KEPT + AFTER, 0.0f);
        peak = std::max(peak, kernels_.peak(tail.data() + TRUE_PEAK_BEFORE, AFTER, weights_.data(), factor_,
                                                peak * TRUE_PEAK_REFINE));
    }
    return peak;
}
