// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Oversampler: runs a stereo in-place process at `factor` times the rate.
// The input is resampled up by libsoxr (linear phase, very high quality),
// handed to the process in runs of at most `max_frames * factor` frames, and
// resampled back down. libsoxr centres its filters, so the output is aligned
// with the input to the sample; it lags inside the stream, so each call
// returns the frames ready so far, and finish() the rest: over a stream, the
// output has exactly the input's length. Factor 1 calls the process on the
// input itself. Not for a real-time thread: it allocates as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct soxr;

class Oversampler {
public:
    // Called with up-sampled frames and the index of the first one in the
    // up-sampled stream (to place parameter changes).
    using Process = std::function<void(float* left, float* right, std::uint32_t frames, std::uint64_t first)>;

    // `factor`: one of FACTORS; throws FileError when libsoxr refuses.
    Oversampler(unsigned factor, std::uint32_t max_frames, Process process);
    ~Oversampler();
    Oversampler(const Oversampler&) = delete;
    Oversampler& operator=(const Oversampler&) = delete;

    static constexpr unsigned FACTORS[] = {1, 2, 4, 8, 16};

    [[nodiscard]] unsigned factor() const noexcept { return factor_; }
    // The largest run the process is handed.
    [[nodiscard]] std::uint32_t max_process_frames() const noexcept { return max_frames_ * factor_; }

    // Takes up to max_frames frames (processed in place when factor is 1);
    // returns how many output frames left()/right() now hold.
    std::size_t process(float* left, float* right, std::size_t frames);
    // Ends the stream: returns the output frames still held back.
    std::size_t finish();

    [[nodiscard]] const float* left() const noexcept { return out_left_; }
    [[nodiscard]] const float* right() const noexcept { return out_right_; }

private:
    void up(const float* left, const float* right, std::size_t frames);
    void run_and_down(std::size_t frames);
    void drain_down();

    unsigned factor_;
    std::uint32_t max_frames_;
    Process process_;
    soxr* up_ = nullptr;
    soxr* down_ = nullptr;
    std::uint64_t processed_ = 0;  // up-sampled frames handed to the process
    std::vector<float> up_left_, up_right_, down_left_, down_right_;
    std::size_t down_count_ = 0;
    const float* out_left_ = nullptr;
    const float* out_right_ = nullptr;
};
