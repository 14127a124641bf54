// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 processing: the block's automation points are gathered, sorted by
// frame (stable, so points at one frame keep the host's order) and applied at
// their frames by splitting the block.
//
// Audio thread. Nothing here allocates (the change array is reserved up front
// and grows only for a block with more points than ever before), waits or
// logs: the instance lock is only tried, and a block that finds it taken (a
// state load re-initialising the instance) is output as silence.
#include "host/audio_buffers.h"
#include "host/block_splitter.h"
#include "host/vst3/vst3_plugin.h"

#include <cstring>

namespace vst3_glue {

namespace {

// Stable and allocation-free; the points arrive as a few sorted runs, one
// per parameter, so this stays close to linear.
void sort_by_timing(std::vector<HostParamChange>& changes) noexcept {
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const HostParamChange change = changes[i];
        std::size_t j = i;
        for (; j > 0 && changes[j - 1].timing > change.timing; --j) changes[j] = changes[j - 1];
        changes[j] = change;
    }
}

void silence(const ProcessData& data, std::uint32_t frames) noexcept {
    for (int32 bus = 0; data.outputs && bus < data.numOutputs; ++bus) {
        const AudioBusBuffers& out = data.outputs[bus];
        for (int32 k = 0; out.channelBuffers32 && k < out.numChannels; ++k)
            if (out.channelBuffers32[k]) std::memset(out.channelBuffers32[k], 0, std::size_t{frames} * sizeof(float));
    }
}

}  // namespace

void Vst3Plugin::gather_changes(IParameterChanges* changes, std::uint32_t frames) noexcept {
    changes_.clear();
    if (!changes) return;
    const std::uint32_t last_frame = frames > 0 ? frames - 1 : 0;
    const int32 queue_count = changes->getParameterCount();
    for (int32 q = 0; q < queue_count; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32 point_count = queue->getPointCount();
        for (int32 p = 0; p < point_count; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk) continue;
            // Read as unsigned, so a negative offset lands on the last frame too.
            const std::uint32_t timing = std::min(static_cast<std::uint32_t>(offset), last_frame);
            changes_.push_back({timing, id, static_cast<float>(value)});
        }
    }
    sort_by_timing(changes_);
}

tresult Vst3Plugin::process(ProcessData& data) noexcept {
    if (!active_.load(std::memory_order_acquire)) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    const std::uint32_t frames = data.numSamples > 0 ? static_cast<std::uint32_t>(data.numSamples) : 0;
    const std::unique_lock lock(instance_lock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        silence(data, frames);
        return kResultOk;
    }

    gather_changes(data.inputParameterChanges, frames);
    ChannelPointers channels{};
    std::uint32_t channel_count = 0;
    if (data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels > 0) {
        const AudioBusBuffers& out = data.outputs[0];
        const bool has_input = data.numInputs > 0 && data.inputs && data.inputs[0].numChannels > 0;
        channel_count = prepare_outputs(out.channelBuffers32, static_cast<std::uint32_t>(out.numChannels),
                                        has_input ? data.inputs[0].channelBuffers32 : nullptr,
                                        has_input ? static_cast<std::uint32_t>(data.inputs[0].numChannels) : 0,
                                        frames, channels);
    }

    // Without samples or buffers there is nothing to play: the changes alone count.
    if (frames == 0 || channel_count == 0) {
        for (const HostParamChange& change : changes_) apply_change(change.host_id, change.normalized);
        return kResultOk;
    }

    std::size_t next = 0;
    const auto apply_due = [&](std::uint32_t start) noexcept {
        for (; next < changes_.size() && changes_[next].timing <= start; ++next)
            apply_change(changes_[next].host_id, changes_[next].normalized);
        return next < changes_.size() ? changes_[next].timing : frames;
    };
    const auto sub_block = [&](std::uint32_t start, std::uint32_t end) noexcept {
        if (end > start) plugin_.process(offset_channels(channels, channel_count, start).data(), channel_count, end - start);
    };
    split_block(frames, apply_due, sub_block);
    return kResultOk;
}

}  // namespace vst3_glue
