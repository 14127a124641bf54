// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/oversampler.h"

#include "render_error.h"

#include <soxr.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Two libsoxr streams stand around the process callback, one resampling up and one down. A block
// given to process() goes through up(), which hands each batch it gets to run_and_down(); that
// runs the callback over the batch in place and appends the down-sampled result behind
// down_count_. finish() flushes the first stream along the same path, then drains the second. Both
// restart down_count_, so left() and right() must be read before the next call. With factor 1
// there are no streams and the caller's buffers are themselves the output.
constexpr int CHANNELS = 2;

soxr* make_resampler(double input_rate, double output_rate) {
    soxr_error_t error = nullptr;
    // The split format means one buffer per channel, so soxr_process is given arrays of channel
    // pointers.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    // One thread per resampler: --jobs decides how many cores a batch takes.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr* resampler = soxr_create(input_rate, output_rate, CHANNELS, &error, &io, &quality, &runtime);
    if (!resampler) throw FileError(std::string("libsoxr: ") + (error ? error : "cannot resample"));
    return resampler;
}

}  // namespace

Oversampler::Oversampler(unsigned factor, std::uint32_t max_frames, Process process)
    : factor_(factor), max_frames_(max_frames), process_(std::move(process)) {
    if (std::find(std::begin(FACTORS), std::end(FACTORS), factor) == std::end(FACTORS))
        throw FileError("cannot oversample " + std::to_string(factor) + " times (1, 2, 4, 8 or 16)");
    if (factor_ == 1) return;
    // The rates are relative: only their ratio shapes the filters.
    up_ = make_resampler(1.0, factor_);
    try {
        down_ = make_resampler(factor_, 1.0);
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the first resampler has to be
        // released here.
        soxr_delete(up_);
        throw;
    }
    // This size is also the room up() offers libsoxr per call: 512 frames at factor 4 give 2048,
    // which the process can take in a single run.
    up_left_.resize(max_process_frames());
    up_right_.resize(max_process_frames());
}

Oversampler::~Oversampler() {
    soxr_delete(up_);
    soxr_delete(down_);
}

std::size_t Oversampler::process(float* left, float* right, std::size_t frames) {
    if (factor_ == 1) {
        process_(left, right, static_cast<std::uint32_t>(frames), processed_);
        processed_ += frames;
        out_left_ = left;
        out_right_ = right;
        return frames;
    }
    down_count_ = 0;
    up(left, right, frames);
    // Fetched only after up(), because growing the vectors on the way can move their storage.
    out_left_ = down_left_.data();
    out_right_ = down_right_.data();
    return down_count_;
}

std::size_t Oversampler::finish() {
    if (factor_ == 1) return 0;
    down_count_ = 0;
    // The order matters: the tail of the first resampler must pass through the process and into
    // the second before that one is told its input has ended.
    up(nullptr, nullptr, 0);
    drain_down();
    out_left_ = down_left_.data();
    out_right_ = down_right_.data();
    return down_count_;
}

// Without input (left null) this flushes what libsoxr holds back.
void Oversampler::up(const float* left, const float* right, std::size_t frames) {
    const std::size_t room = up_left_.size();
    std::size_t taken = 0;
    // One call may take part of the input or fill the output room, so it repeats until all input
    // is taken and nothing more comes out.
    for (;;) {
        const float* in[CHANNELS] = {left ? left + taken : nullptr, right ? right + taken : nullptr};
        float* out[CHANNELS] = {up_left_.data(), up_right_.data()};
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const soxr_error_t error =
            soxr_process(up_, left ? in : nullptr, frames - taken, &consumed, out, room, &produced);
        if (error) throw FileError(std::string("libsoxr: ") + error);
        taken += consumed;
        if (produced > 0) run_and_down(produced);
        if (taken == frames && produced == 0) break;
    }
}

void Oversampler::run_and_down(std::size_t frames) {
    for (std::size_t start = 0; start < frames;) {
        const auto run = static_cast<std::uint32_t>(std::min<std::size_t>(frames - start, max_process_frames()));
        process_(up_left_.data() + start, up_right_.data() + start, run, processed_);
        processed_ += run;
        start += run;
    }
    const float* in[CHANNELS] = {up_left_.data(), up_right_.data()};
    std::size_t taken = 0;
    for (;;) {
        // Room for what these frames make and what libsoxr held back from before.
        const std::size_t room = frames / factor_ + max_frames_;
        // The vectors only grow, and resizing keeps the down_count_ frames already collected. A
        // batch of 2048 at factor 4 with max_frames_ 512 asks for 512 + 512 = 1024 more.
        down_left_.resize(std::max(down_left_.size(), down_count_ + room));
        down_right_.resize(down_left_.size());
        // Stays a real array even once everything is taken, since a null input would tell libsoxr
        // that the stream has ended.
        const float* from[CHANNELS] = {in[0] + taken, in[1] + taken};
        float* out[CHANNELS] = {down_left_.data() + down_count_, down_right_.data() + down_count_};
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const soxr_error_t error = soxr_process(down_, from, frames - taken, &consumed, out, room, &produced);
        if (error) throw FileError(std::string("libsoxr: ") + error);
        taken += consumed;
        down_count_ += produced;
        if (taken == frames && produced == 0) break;
    }
}

void Oversampler::drain_down() {
    for (;;) {
        // The extra frame keeps the room above zero, as an empty result is what ends the loop.
        const std::size_t room = max_frames_ + 1;
        down_left_.resize(std::max(down_left_.size(), down_count_ + room));
        down_right_.resize(down_left_.size());
        float* out[CHANNELS] = {down_left_.data() + down_count_, down_right_.data() + down_count_};
        std::size_t produced = 0;
        const soxr_error_t error = soxr_process(down_, nullptr, 0, nullptr, out, room, &produced);
        if (error) throw FileError(std::string("libsoxr: ") + error);
        down_count_ += produced;
        if (produced == 0) break;
    }
}
