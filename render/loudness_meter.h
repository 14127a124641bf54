// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// LoudnessMeter: a file's loudness as EBU R128 / ITU-R BS.1770-4 define it,
// through libebur128: integrated loudness (LUFS), loudness range (LU) and
// true peak (dBTP), fed interleaved float frames as they pass. A figure the
// audio cannot define is -infinity (loudness, true peak) or absent (range):
// silence, or a file shorter than the standard's 400 ms gating block (3 s
// for the range). One meter per file and thread.
#pragma once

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
    // Throws FileError when libebur128 cannot measure this layout or rate.
    LoudnessMeter(int channels, int sample_rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const float* interleaved, std::size_t frames);
    [[nodiscard]] Loudness result() const;

private:
    ebur128_state* state_ = nullptr;
    int channels_;
    int sample_rate_;
    std::size_t frames_ = 0;
};
