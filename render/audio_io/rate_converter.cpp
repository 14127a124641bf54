// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/rate_converter.h"

#include "render_error.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>

// Resamples a stream through one libsoxr handle, which the constructor creates and the destructor
// frees. convert() and finish() both go through run(), which feeds the input and drains the output
// into out_, so the returned pointer lasts only until the next call. finish() comes last, once all
// input has been passed.
RateConverter::RateConverter(int from_rate, int to_rate, int channels)
    : channels_(channels), ratio_(static_cast<double>(to_rate) / from_rate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    // One thread: --jobs decides how many cores a batch takes.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_ = soxr_create(from_rate, to_rate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
    if (!soxr_) throw FileError(std::string("libsoxr: ") + (error ? error : "cannot resample"));
}

RateConverter::~RateConverter() { soxr_delete(soxr_); }

// Without input (null) this flushes what libsoxr holds back.
const float* RateConverter::run(const float* interleaved, std::size_t frames, std::size_t& frames_out) {
    const auto channels = static_cast<std::size_t>(channels_);
    frames_out = 0;
    std::size_t taken = 0;
    for (;;) {
        // 480 frames from 44100 to 48000 Hz give 523 + 1024 = 1547; the margin also leaves room
        // when flushing with 0 frames.
        const std::size_t room = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 1024;
        // Growing may move the buffer, so the write position is worked out again on each pass.
        out_.resize(std::max(out_.size(), (frames_out + room) * channels));
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const soxr_error_t error =
            soxr_process(soxr_, interleaved ? interleaved + taken * channels : nullptr, frames - taken, &consumed,
                         out_.data() + frames_out * channels, room, &produced);
        if (error) throw FileError(std::string("libsoxr: ") + error);
        taken += consumed;
        frames_out += produced;
        // Consumed input alone is not the end: libsoxr may still have output ready, so the loop
        // runs until a pass yields nothing.
        if (taken == frames && produced == 0) break;
    }
    return out_.data();
}

const float* RateConverter::convert(const float* interleaved, std::size_t frames, std::size_t& frames_out) {
    return run(interleaved, frames, frames_out);
}

const float* RateConverter::finish(std::size_t& frames_out) { return run(nullptr, 0, frames_out); }
