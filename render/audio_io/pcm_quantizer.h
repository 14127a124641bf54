// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// PcmQuantizer: float samples to integer PCM of a given depth, on the scale
// libsndfile reads them with (full scale = 2^(bits-1)), left-justified in 32
// bits as sf_write_int takes them. At 16 bits and below the rounding error is
// decorrelated from the signal with TPDF dither (the difference of two
// uniform variables, ±1 LSB peak); at 24 and 32 bits it is plain rounding,
// the error lying far below any converter's own noise. The generator starts
// from a fixed point, so the same input always renders to the same file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

class PcmQuantizer {
public:
    explicit PcmQuantizer(int bits) noexcept
        : scale_(std::ldexp(1.0, bits - 1)),
          low_(-scale_),
          high_(scale_ - 1.0),
          shift_(32 - bits),
          dither_(bits <= 16) {}

    std::int32_t operator()(float sample) noexcept {
        // Integer PCM holds no NaN: silence is the one neutral value (infinity clamps to full scale below).
        if (std::isnan(sample)) return 0;
        double scaled = static_cast<double>(sample) * scale_;
        if (dither_) scaled += triangular();
        // Adding and taking away 1.5 · 2^52 rounds to the nearest integer
        // (ties to even) without a call into the maths library.
        constexpr double ROUNDING = 0x1.8p52;
        const double clamped = std::clamp(scaled, low_, high_);
        const auto rounded = static_cast<std::int64_t>((clamped + ROUNDING) - ROUNDING);
        // Shifting as unsigned keeps the negative values' bits without undefined behaviour.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded) << shift_);
    }

private:
    // The difference of two uniform variables in [0, 1), both from one 64-bit
    // draw: triangular in (-1, 1). The draw is splitmix64 of a counter, so no
    // sample waits for the previous one's draw.
    double triangular() noexcept {
        std::uint64_t bits = (counter_ += 0x9E3779B97F4A7C15ULL);
        bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
        bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
        bits ^= bits >> 31;
        constexpr double UNIT = 0x1.0p-32;
        return static_cast<double>(bits >> 32) * UNIT - static_cast<double>(bits & 0xFFFFFFFFu) * UNIT;
    }

    double scale_;
    double low_;
    double high_;
    int shift_;
    bool dither_;
    std::uint64_t counter_ = 0;
};
