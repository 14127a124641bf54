// Decibels to a linear factor, shared by the audio path and the editor so
// both compute the same threshold bit for bit.
#pragma once

#include <cmath>

// 10^(dB × 0.05) in 32-bit arithmetic; at or below -100 dB exactly 0.
[[nodiscard]] inline float db_to_gain(float db) noexcept {
    return db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
}
