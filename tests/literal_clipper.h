// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The clipper written out as plainly as it can be, with the C library's powf
// and tanhf: the reference the kernels are checked and measured against.
#pragma once

#include <algorithm>
#include <cmath>

// 10^(dB × 0.05); at or below -100 dB exactly 0.
inline float literal_db_to_gain(float db) { return db > -100.0f ? powf(10.0f, db * 0.05f) : 0.0f; }

// One gained sample `x`, blended between the hard and the tanh clip at `threshold`.
inline float literal_clip(float x, float threshold, float softness) {
    const float soft = tanhf(x / threshold) * threshold;
    const float hard = std::min(threshold, std::max(-threshold, x));
    return (soft - hard) * softness + hard;
}
