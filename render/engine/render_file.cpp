// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/render_file.h"

#include "audio_io/held_input.h"
#include "audio_io/output_file.h"
#include "audio_io/sound_file.h"
#include "cli/progress_bar.h"
#include "engine/ceiling_search.h"
#include "engine/gain_search.h"
#include "engine/oversampler.h"
#include "engine/param_text.h"
#include "engine/pending_changes.h"
#include "meters/loudness_meter.h"
#include "render_error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr int MAX_CHANNELS = 2;

// Follows one parameter's value through the render as linear gain, for the
// report's count of samples at the threshold (the 10 ms ramps after
// automation points are not followed).
class DecibelTracker {
public:
    DecibelTracker(const PluginInstance& plugin, const ParamInfo* param) : plugin_(plugin), param_(param) {
        if (param_) set(plugin_.value(param_->id));
    }
    void apply(const ParamValue& change) {
        if (param_ && change.id == param_->id) set(change.value);
    }
    [[nodiscard]] double decibels() const noexcept { return decibels_; }
    [[nodiscard]] float linear() const noexcept { return linear_; }

private:
    void set(double value) {
        decibels_ = display_value(plugin_, *param_, value);
        linear_ = static_cast<float>(std::pow(10.0, decibels_ / 20.0));
    }
    const PluginInstance& plugin_;
    const ParamInfo* param_;
    double decibels_ = 0.0;
    float linear_ = 1.0f;
};

// Raises `peak` to the finite samples' largest magnitude, counts those at or
// beyond `limit` and adds the samples that are not finite (NaN, infinity) to
// `nonfinite`. Magnitudes are compared as their bit patterns, which order like
// the non-negative floats they are, and every non-finite one lies at or above
// infinity's: integer reductions vectorise where float ones would not.
std::uint64_t measure(const float* samples, std::size_t count, float limit, float& peak,
                      std::uint64_t& nonfinite) noexcept {
    constexpr std::uint32_t MAGNITUDE = 0x7FFFFFFFu;
    constexpr std::uint32_t INFINITE = 0x7F800000u;
    const std::uint32_t limit_bits = std::bit_cast<std::uint32_t>(limit) & MAGNITUDE;
    std::uint32_t largest = std::bit_cast<std::uint32_t>(peak) & MAGNITUDE;
    std::uint32_t reached = 0;
    std::uint32_t not_finite = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(samples[i]) & MAGNITUDE;
        const bool finite = magnitude < INFINITE;
        largest = std::max(largest, finite ? magnitude : 0u);
        reached += finite && magnitude >= limit_bits ? 1u : 0u;
        not_finite += finite ? 0u : 1u;
    }
    peak = std::bit_cast<float>(largest);
    nonfinite += not_finite;
    return reached;
}

std::string samples_text(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " sample" : " samples"); }

std::string nonfinite_warning(const FileReport& report, bool integer_output) {
    std::string text = samples_text(report.input_nonfinite) + " of the input and " +
                       samples_text(report.output_nonfinite) +
                       " of the output not finite (NaN or infinity), left out of the peaks";
    if (integer_output && report.output_nonfinite > 0)
        text += "; integer PCM holds neither, so NaN was written as 0 and infinity as full scale";
    return text;
}

// How far under a true-peak ceiling the search aims at first: room for the
// quantizer's dither.
constexpr double CEILING_MARGIN_DB = 0.01;
// Renders of one file when an encoder's overs keep reading over the ceiling.
constexpr unsigned MAX_WRITES = 4;

// A coded output (Vorbis, MP3, ADPCM, ...) is not the samples it was given.
bool is_coded(int format) {
    return !integer_pcm_bits(format) && (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT &&
           (format & SF_FORMAT_SUBMASK) != SF_FORMAT_DOUBLE;
}

// The written file read over the ceiling: rendered again with the aim lowered.
struct CeilingMissed {
    double reached_dbtp;
};

struct Buffers {
    std::vector<float> interleaved, left, right;
    explicit Buffers(std::uint32_t block, int channels)
        : interleaved(std::size_t{block} * channels), left(block), right(block) {}
};

FileReport render_pass(const ClapModule& module, const RenderSettings& settings, const std::filesystem::path& input,
                       const std::filesystem::path& output, double aim_below_ceiling) {
    const std::string shown_input = shown_path(input, true);
    SoundFileReader reader(input);
    const SF_INFO& info = reader.info();
    if (info.channels > MAX_CHANNELS)
        throw FileError(shown_input + ": has " + std::to_string(info.channels) +
                        " channels; only mono and stereo files are rendered");
    const int channels = info.channels;
    const bool streaming = is_stream_target(output);
    int format = 0;
    std::vector<EncoderCommand> encoder;
    try {
        format = choose_output_format(info.format, output, settings.format, streaming);
        if (settings.quality) encoder = encoder_quality_commands(format, *settings.quality);
    } catch (const FileError& e) {
        throw FileError(shown_path(output, false) + ": " + e.what());
    }
    if (settings.true_peak_max && streaming && is_coded(format))
        throw FileError(shown_path(output, false) + ": " + describe_format(format) +
                        " on a stream cannot be decoded back to check --true-peak-max");

    PluginInstance plugin(module);
    if (!settings.state.empty() && !plugin.load_state(settings.state))
        throw FileError(shown_input + ": the plug-in refused the state");
    plugin.set_values(settings.values);
    std::optional<HeldInput> held;
    std::optional<GainChoice> chosen;
    std::optional<CeilingChoice> ceiling;
    if (settings.target_lufs || settings.true_peak_max) {
        held.emplace(reader, channels);
        try {
            if (settings.true_peak_max) {
                ceiling = find_ceiling_clip(module, settings, *held, info.samplerate,
                                            *settings.true_peak_max - aim_below_ceiling);
                chosen = ceiling->gain;
            } else {
                chosen = find_target_gain(module, settings, *held, info.samplerate, *settings.target_lufs);
            }
        } catch (const FileError& e) {
            throw FileError(shown_input + ": " + e.what());
        }
        std::vector<ParamValue> changes;
        if (chosen) changes.push_back({plugin.find_param("Gain")->id, chosen->value});
        if (ceiling) changes.push_back({plugin.find_param("Clip Amount")->id, ceiling->clip_value});
        plugin.set_values(changes);
    }
    const auto about_input = [&](const FileError& e) { return FileError(shown_input + ": " + e.what()); };
    // Changes at input frames, placed at their instant in the oversampled stream.
    PendingChanges pending;
    Oversampler oversampler(settings.oversample, settings.block,
                            [&](float* left, float* right, std::uint32_t frames, std::uint64_t first) {
                                plugin.process(left, right, frames, pending.take(first, frames));
                            });
    try {
        plugin.start(static_cast<double>(info.samplerate) * settings.oversample, oversampler.max_process_frames());
    } catch (const FileError& e) {
        throw about_input(e);
    }

    FileReport report;
    report.input = input;
    report.output = output;
    report.sample_rate = info.samplerate;
    report.channels = channels;
    report.frames = static_cast<std::uint64_t>(info.frames);
    report.input_format = describe_format(info.format);
    report.output_format = describe_format(format);
    report.oversample = settings.oversample;
    for (const ParamInfo& p : plugin.params())
        report.settings.push_back(
            {p.name, plugin.value_to_text(p.id, plugin.value(p.id)), display_value(plugin, p, plugin.value(p.id))});
    DecibelTracker gain(plugin, plugin.find_param("Gain"));
    DecibelTracker threshold(plugin, plugin.find_param("Clip Amount"));
    report.gain_db = gain.decibels();

    std::vector<BlockEvent> block_events;
    std::size_t next_point = 0;
    const auto point_frame = [&](const AutomationPoint& p) {
        return static_cast<std::uint64_t>(std::llround(p.seconds * info.samplerate));
    };

    // A coded output (Vorbis, MP3, ADPCM, ...) is not the samples it was given:
    // its figures are measured on the file as written, decoded. A stream cannot be read back.
    const bool coded = is_coded(format);
    OutputFile file(output);
    SoundFileWriter writer(file.fd(), shown_path(output, false), format, info.samplerate, channels, file.streaming(),
                           static_cast<std::uint64_t>(info.frames));
    writer.set_encoder(encoder);
    writer.set_tags(reader.tags());
    ProgressBar progress(settings.progress,
                         is_standard_stream(input) ? shown_path(input, true) : input.filename().string(),
                         info.samplerate);
    Buffers buffers(settings.block, channels);
    std::optional<LoudnessMeter> input_loudness, output_loudness;
    if (settings.loudness) {
        input_loudness.emplace(channels, info.samplerate);
        if (!coded) output_loudness.emplace(channels, info.samplerate);
    }
    float input_peak = 0.0f;
    float output_peak = 0.0f;
    std::vector<float> out_frames;
    // Writes what the oversampler has ready (all of a block without oversampling).
    const auto emit = [&](const float* left, const float* right, std::size_t frames) {
        out_frames.resize(frames * static_cast<std::size_t>(channels));
        float* out = out_frames.data();
        if (channels == 1) {
            std::copy_n(left, frames, out);
            (void)measure(left, frames, 0.0f, output_peak, report.output_nonfinite);
        } else {
            for (std::size_t i = 0; i < frames; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
            (void)measure(left, frames, 0.0f, output_peak, report.output_nonfinite);
            (void)measure(right, frames, 0.0f, output_peak, report.output_nonfinite);
        }
        if (output_loudness) output_loudness->add(out, frames);
        writer.write(out, frames);
    };
    std::uint64_t position = 0;
    for (;;) {
        const std::size_t frames = held ? held->read(buffers.interleaved.data(), settings.block)
                                        : reader.read(buffers.interleaved.data(), settings.block);
        if (frames == 0) break;
        if (input_loudness) input_loudness->add(buffers.interleaved.data(), frames);
        float* left = buffers.left.data();
        float* right = buffers.right.data();
        const float* in = buffers.interleaved.data();
        if (channels == 1) {
            std::copy_n(in, frames, left);
            std::copy_n(in, frames, right);
        } else {
            for (std::size_t i = 0; i < frames; ++i) {
                left[i] = in[2 * i];
                right[i] = in[2 * i + 1];
            }
        }

        block_events.clear();
        for (; next_point < settings.automation.size() &&
               point_frame(settings.automation[next_point]) < position + frames;
             ++next_point) {
            const AutomationPoint& p = settings.automation[next_point];
            block_events.push_back(
                {static_cast<std::uint32_t>(point_frame(p) - std::min(point_frame(p), position)), p.change});
        }
        // Input statistics, segment by segment between the automation points.
        std::size_t start = 0;
        for (std::size_t e = 0; e <= block_events.size(); ++e) {
            const std::size_t end = e < block_events.size() ? block_events[e].frame : frames;
            const float limit = threshold.linear() / gain.linear();
            report.samples_at_threshold +=
                measure(left + start, end - start, limit, input_peak, report.input_nonfinite);
            if (channels == 2)
                report.samples_at_threshold +=
                    measure(right + start, end - start, limit, input_peak, report.input_nonfinite);
            if (e < block_events.size()) {
                gain.apply(block_events[e].change);
                threshold.apply(block_events[e].change);
            }
            start = std::max(start, end);
        }

        for (const BlockEvent& e : block_events) pending.add((position + e.frame) * settings.oversample, e.change);
        std::size_t ready = 0;
        try {
            ready = oversampler.process(left, right, frames);
        } catch (const FileError& e) {
            throw about_input(e);
        }
        emit(oversampler.left(), oversampler.right(), ready);
        position += frames;
        progress.update(position, report.frames);
    }
    std::size_t ready = 0;
    try {
        ready = oversampler.finish();
    } catch (const FileError& e) {
        throw about_input(e);
    }
    emit(oversampler.left(), oversampler.right(), ready);
    writer.close();
    if (coded) {
        output_peak = 0.0f;
        report.output_nonfinite = 0;
        report.output_measured = !file.streaming();
        if (report.output_measured) {
            if (settings.loudness) output_loudness.emplace(channels, info.samplerate);
            SoundFileReader written(file.written_path());
            for (std::size_t frames; (frames = written.read(buffers.interleaved.data(), settings.block)) > 0;) {
                (void)measure(buffers.interleaved.data(), frames * static_cast<std::size_t>(channels), 0.0f,
                              output_peak, report.output_nonfinite);
                if (output_loudness) output_loudness->add(buffers.interleaved.data(), frames);
            }
        }
    }
    if (settings.true_peak_max && output_loudness &&
        output_loudness->result().true_peak_dbtp > *settings.true_peak_max)
        throw CeilingMissed{output_loudness->result().true_peak_dbtp};
    file.commit();
    report.frames = position;
    report.automation_points = next_point;
    report.input_peak = input_peak;
    report.output_peak = output_peak;
    if (input_loudness) report.input_loudness = input_loudness->result();
    if (output_loudness) report.output_loudness = output_loudness->result();
    // What is there is kept, as sox does; but said, since the file claims more.
    if (reader.declared_frames() > position || !reader.error().empty()) {
        std::string warning = "input ended after " + std::to_string(position);
        if (reader.declared_frames() > position) warning += " of " + std::to_string(reader.declared_frames());
        warning += " frames";
        if (!reader.error().empty()) warning += " (" + reader.error() + ")";
        report.warnings.push_back(warning);
    }
    if (report.input_nonfinite > 0 || report.output_nonfinite > 0)
        report.warnings.push_back(nonfinite_warning(report, integer_pcm_bits(format).has_value()));
    if (chosen) report.target = target_report(*settings.target_lufs, *chosen, report.output_loudness);
    if (ceiling)
        report.ceiling = ceiling_report(*settings.true_peak_max, *ceiling, settings.oversample,
                                        report.output_loudness
                                            ? std::optional<double>(report.output_loudness->true_peak_dbtp)
                                            : std::nullopt);
    if (report.output_loudness && report.output_loudness->true_peak_dbtp > 0.0)
        report.warnings.push_back(true_peak_warning(report.output_loudness->true_peak_dbtp));
    return report;
}

}  // namespace

FileReport render_file(const ClapModule& module, const RenderSettings& settings, const std::filesystem::path& input,
                       const std::filesystem::path& output) {
    if (!settings.true_peak_max) return render_pass(module, settings, input, output, 0.0);
    double below = CEILING_MARGIN_DB;
    for (unsigned writes = 1;; ++writes) {
        try {
            FileReport report = render_pass(module, settings, input, output, below);
            report.ceiling->writes = writes;
            return report;
        } catch (const CeilingMissed& missed) {
            const double over = missed.reached_dbtp - *settings.true_peak_max;
            // Standard input cannot be read again.
            if (writes == MAX_WRITES || is_standard_stream(input))
                throw FileError(shown_path(output, false) + ": the encoder's output still reads " +
                                decimal_text(over, 2) + " dB over --true-peak-max after " + std::to_string(writes) +
                                (writes == 1 ? " write" : " writes") +
                                "; lower the ceiling or raise --quality; nothing was written");
            below += over + 0.05;
        }
    }
}
