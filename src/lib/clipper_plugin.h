// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClipperPlugin: one plug-in instance. Per sample it applies the input gain and
// blends a hard clip and a tanh soft clip at the clip threshold by the
// softness; channel 0 before and after the clip goes to the scope.
//
// Threading: `process` runs on the audio thread with exclusive access to the
// instance (the host layer's instance lock); it never allocates, locks, waits
// or logs. Everything else here is set up on the host's main thread.
#pragma once

#include "lib/clipper_params.h"
#include "scope/scope_reader.h"

#include <cstdint>
#include <memory>

enum class ProcessStatus { Normal };

class ClipperPlugin {
public:
    ClipperPlugin();

    [[nodiscard]] const std::shared_ptr<ClipperParams>& params() const noexcept { return params_; }
    [[nodiscard]] const std::shared_ptr<ScopeReader>& scope_reader() const noexcept { return scope_reader_; }

    // Every sample rate and block size is accepted. The host layer resets the
    // smoothers (ClipperParams::activate) just before.
    [[nodiscard]] bool initialize(float sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) noexcept;
    // Nothing to clear: the output depends only on the current input sample.
    void reset() noexcept {}

    // Processes `channels[0 … channel_count)` in place over `frame_count`
    // frames. The smoothers advance once per frame even with no channels.
    ProcessStatus process(float* const* channels, std::uint32_t channel_count, std::uint32_t frame_count) noexcept;

private:
    explicit ClipperPlugin(ScopeTransport scope);

    std::shared_ptr<ClipperParams> params_;
    ScopeProducer scope_producer_;
    std::shared_ptr<ScopeReader> scope_reader_;
};
