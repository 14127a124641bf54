// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "meters/loudness_meter.h"

#include "render_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Accumulates blocks of samples in a libebur128 state and, unless only the integrated figure is
// wanted, in a true-peak meter, counting the frames both have taken. result() derives the figures
// from what add() left there, starting from undefined values and filling in those the audio
// supports.
constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
constexpr double RANGE_WINDOW_SECONDS = 3.0;

double decibels(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : MINUS_INFINITY; }

}  // namespace

LoudnessMeter::LoudnessMeter(int channels, int sample_rate, Figures figures)
    : figures_(figures), sample_rate_(sample_rate) {
    // Checked before the casts, which would turn a negative count into a huge unsigned one. A
    // refused layout leaves state_ null and so ends in the same error as a failed ebur128_init.
    if (channels > 0 && sample_rate > 0)
        state_ = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sample_rate),
                              figures == Figures::All ? EBUR128_MODE_I | EBUR128_MODE_LRA : EBUR128_MODE_I);
    if (!state_)
        throw FileError("cannot measure the loudness of " + std::to_string(channels) + " channels at " +
                        std::to_string(sample_rate) + " Hz");
    if (figures != Figures::IntegratedOnly) true_peak_.emplace(channels, sample_rate);
}

LoudnessMeter::~LoudnessMeter() { ebur128_destroy(&state_); }

void LoudnessMeter::add(const float* interleaved, std::size_t frames) {
    if (frames == 0) return;
    // Comes first, so a block libebur128 refuses reaches neither the true peak nor the frame
    // count.
    if (ebur128_add_frames_float(state_, interleaved, frames) != EBUR128_SUCCESS)
        throw FileError("libebur128 could not take the samples");
    if (true_peak_) true_peak_->add(interleaved, frames);
    frames_ += frames;
}

Loudness LoudnessMeter::result() const {
    Loudness loudness{MINUS_INFINITY, std::nullopt, MINUS_INFINITY};
    double integrated = MINUS_INFINITY;
    if (ebur128_loudness_global(state_, &integrated) == EBUR128_SUCCESS && std::isfinite(integrated))
        loudness.integrated_lufs = integrated;
    // libebur128 answers 0 LU when no window passed the gates; that is no range at all.
    double range = 0.0;
    // At 48000 Hz the range needs 3.0 * 48000 = 144000 frames; with fewer, range_lu stays empty.
    if (figures_ == Figures::All && std::isfinite(loudness.integrated_lufs) &&
        static_cast<double>(frames_) >= RANGE_WINDOW_SECONDS * sample_rate_ &&
        ebur128_loudness_range(state_, &range) == EBUR128_SUCCESS)
        loudness.range_lu = range;
    if (true_peak_) loudness.true_peak_dbtp = decibels(true_peak_->peak());
    return loudness;
}
