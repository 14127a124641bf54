// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// RateConverter: interleaved float frames from one sample rate to another,
// through libsoxr (linear phase, very high quality), for an encoder that
// takes only certain rates (Opus). Each call returns the frames ready so
// far; finish() the rest, so the whole output spans the input's time.
#pragma once

#include <cstddef>
#include <vector>

struct soxr;

class RateConverter {
public:
    // Throws FileError when libsoxr refuses.
    RateConverter(int from_rate, int to_rate, int channels);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // The converted frames ready (valid until the next call), and their count in `frames_out`.
    const float* convert(const float* interleaved, std::size_t frames, std::size_t& frames_out);
    // Ends the stream: the frames still held back.
    const float* finish(std::size_t& frames_out);

private:
    const float* run(const float* interleaved, std::size_t frames, std::size_t& frames_out);

    soxr* soxr_ = nullptr;
    int channels_;
    double ratio_;
    std::vector<float> out_;
};
