// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// LoudnessMeter: a file's loudness as EBU R128 / ITU-R BS.1770-4 define it,
// fed interleaved float frames as they pass: integrated loudness (LUFS) and
// loudness range (LU) through libebur128 (its K-weighting, gating and range),
// true peak (dBTP) through TruePeakMeter, which is several times faster than
// libebur128's own and reads closer to the waveform's peak. A figure the
// audio cannot define is -infinity (loudness, true peak) or absent (range):
// silence, or a file shorter than the standard's 400 ms gating block (3 s
// for the range). One meter per file and thread.
#pragma once

#include "meters/true_peak_meter.h"

#include <ebur128.h>

#include <cstddef>
#include <optional>

struct Loudness {
    double integrated_lufs;          // -infinity below the gates
    std::optional<double> range_lu;  // none without a 3 s window above the gates
    double true_peak_dbtp;           // -infinity for digital silence
};

class LoudnessMeter {
public:
    enum class Figures { All, IntegratedOnly, IntegratedAndTruePeak };
    // Throws FileError when libebur128 cannot measure this layout or rate.
    // IntegratedOnly leaves out the range and the true peak (-infinity);
    // IntegratedAndTruePeak the range.
    LoudnessMeter(int channels, int sample_rate, Figures figures = Figures::All);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const float* interleaved, std::size_t frames);
    [[nodiscard]] Loudness result() const;

private:
    ebur128_state* state_ = nullptr;
    Figures figures_;
    int sample_rate_;
    std::size_t frames_ = 0;
    std::optional<TruePeakMeter> true_peak_;
};
