// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Decibels to a linear factor, shared by the audio path and the editor so
// both compute the same threshold bit for bit.
#pragma once

#include "lib/clip_kernels.h"

// 10^(dB × 0.05) in 32-bit arithmetic; at or below -100 dB exactly 0.
[[nodiscard]] inline float db_to_gain(float db) noexcept {
    clip_kernels().db_to_gain(&db, 1);
    return db;
}
