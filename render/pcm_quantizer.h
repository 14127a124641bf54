// PcmQuantizer: float samples to integer PCM of a given depth, on the scale
// libsndfile reads them with (full scale = 2^(bits-1)), left-justified in 32
// bits as sf_write_int takes them. At 16 bits and below the rounding error is
// decorrelated from the signal with TPDF dither (the difference of two
// uniform variables, ±1 LSB peak); at 24 and 32 bits it is plain rounding,
// the error lying far below any converter's own noise. The generator has a
// fixed seed, so the same input always renders to the same file.
#pragma once

#include <cmath>
#include <cstdint>

class PcmQuantizer {
public:
    explicit PcmQuantizer(int bits) noexcept
        : scale_(std::ldexp(1.0, bits - 1)), high_(scale_ - 1.0), shift_(32 - bits), dither_(bits <= 16) {}

    std::int32_t operator()(float sample) noexcept {
        double scaled = static_cast<double>(sample) * scale_;
        if (dither_) scaled += uniform() - uniform();
        const double rounded = std::nearbyint(scaled);
        const double clamped = rounded < -scale_ ? -scale_ : (rounded > high_ ? high_ : rounded);
        // Shifting as unsigned keeps the negative values' bits without undefined behaviour.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped)) << shift_);
    }

private:
    // xorshift64*: uniform in [0, 1).
    double uniform() noexcept {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    }

    double scale_;
    double high_;
    int shift_;
    bool dither_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};
