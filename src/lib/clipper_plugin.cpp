#include "lib/clipper_plugin.h"

#include "lib/decibels.h"

#include <algorithm>
#include <cmath>

namespace {

// Recomputes the power of ten only when the decibel value moved, which is
// exact (same input, same result) and saves both powf calls between ramps.
struct CachedGain {
    float db = NAN;
    float gain = 0.0f;
    float operator()(float new_db) noexcept {
        if (new_db != db) {
            db = new_db;
            gain = db_to_gain(new_db);
        }
        return gain;
    }
};

}  // namespace

ClipperPlugin::ClipperPlugin() : ClipperPlugin(create_scope(SCOPE_RING_CAPACITY)) {}

ClipperPlugin::ClipperPlugin(ScopeTransport scope)
    : params_(std::make_shared<ClipperParams>()),
      scope_producer_(std::move(scope.producer)),
      scope_reader_(std::move(scope.reader)) {}

bool ClipperPlugin::initialize(float /*sample_rate*/, std::uint32_t /*min_frames*/,
                               std::uint32_t /*max_frames*/) noexcept {
    return true;
}

ProcessStatus ClipperPlugin::process(float* const* channels, std::uint32_t channel_count,
                                     std::uint32_t frame_count) noexcept {
    ClipperParams& params = *params_;
    CachedGain input_gain;
    CachedGain threshold_gain;
    for (std::uint32_t i = 0; i < frame_count; ++i) {
        const float gain_db = params.gain.smoother().next();
        const float clip_db = params.clip_amount.smoother().next();
        const float softness = params.softness.smoother().next();
        const float gain = input_gain(gain_db);
        if (channel_count == 0) continue;
        const float threshold = threshold_gain(clip_db);

        float scope_input = 0.0f;
        float scope_output = 0.0f;
        for (std::uint32_t k = 0; k < channel_count; ++k) {
            const float x = channels[k][i] * gain;
            const float soft = std::tanh(x / threshold) * threshold;
            const float hard = std::min(threshold, std::max(-threshold, x));
            const float y = (soft - hard) * softness + hard;
            channels[k][i] = y;
            if (k == 0) {
                scope_input = x;
                scope_output = y;
            }
        }
        (void)scope_producer_.push({scope_input, scope_output});
    }
    return ProcessStatus::Normal;
}
