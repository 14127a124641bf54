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
#include <functional>
#include <optional>

namespace {

constexpr int MAX_CHANNELS = 2;

// Files are read and written this many frames at a time (a whole number of
// the plug-in's blocks), whatever the block: each call into libsndfile and
// each system call then carries enough audio to be worth its overhead.
std::size_t io_chunk_frames(std::uint32_t block) {
    constexpr std::size_t AT_LEAST = 8192;
    return (AT_LEAST + block - 1) / block * block;
}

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
// infinity's. As signed integers (the sign bit cleared) the comparisons have
// vector instructions at every instruction set, so the loop is vectorised.
std::uint64_t measure(const float* samples, std::size_t count, float limit, float& peak,
                      std::uint64_t& nonfinite) noexcept {
    constexpr std::int32_t MAGNITUDE = 0x7FFFFFFF;
    constexpr std::int32_t INFINITE = 0x7F800000;
    const std::int32_t limit_bits = std::bit_cast<std::int32_t>(limit) & MAGNITUDE;
    std::int32_t largest = std::bit_cast<std::int32_t>(peak) & MAGNITUDE;
    std::int32_t reached = 0;
    std::int32_t not_finite = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t magnitude = std::bit_cast<std::int32_t>(samples[i]) & MAGNITUDE;
        const bool finite = magnitude < INFINITE;
        largest = std::max(largest, finite ? magnitude : 0);
        reached += finite && magnitude >= limit_bits ? 1 : 0;
        not_finite += finite ? 0 : 1;
    }
    peak = std::bit_cast<float>(largest);
    nonfinite += static_cast<std::uint64_t>(not_finite);
    return static_cast<std::uint64_t>(reached);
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

// The output's container, sample format and encoder commands.
struct OutputEncoding {
    int format = 0;
    std::vector<EncoderCommand> encoder;
};

OutputEncoding output_encoding(const SF_INFO& info, const std::filesystem::path& output,
                               const RenderSettings& settings) {
    try {
        OutputEncoding encoding;
        encoding.format = choose_output_format(info.format, output, settings.format, is_stream_target(output));
        if (settings.quality) encoding.encoder = encoder_quality_commands(encoding.format, *settings.quality);
        return encoding;
    } catch (const FileError& e) {
        throw FileError(shown_path(output, false) + ": " + e.what());
    }
}

// A coded output (Vorbis, MP3, ADPCM, ...) is not the samples it was given:
// its figures are measured on the file as written, decoded.
bool is_coded(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return !integer_pcm_bits(format) && subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE;
}

// How far under a true-peak ceiling the search aims at first: room for the
// quantizer's dither.
constexpr double CEILING_MARGIN_DB = 0.01;
// Renders of one file when an encoder's overs keep reading over the ceiling.
constexpr unsigned MAX_WRITES = 4;

// The written file read over the ceiling: rendered again with the aim lowered.
struct CeilingMissed {
    double reached_dbtp;
};

// What the searches chose: the Gain for a loudness target, the Clip Amount
// (with its Gain) for a true-peak ceiling.
struct SearchChoices {
    std::optional<GainChoice> gain;
    std::optional<CeilingChoice> ceiling;
};

// The state and values the options give, then the Gain a loudness target and
// the Clip Amount a true-peak ceiling choose from renders of the input held
// in memory, the ceiling aimed `aim_below_ceiling` dB under its value.
SearchChoices set_up_plugin(PluginInstance& plugin, const ClapModule& module, const RenderSettings& settings,
                            std::optional<HeldInput>& held, SoundFileReader& reader, const std::string& shown_input,
                            double aim_below_ceiling) {
    if (!settings.state.empty() && !plugin.load_state(settings.state))
        throw FileError(shown_input + ": the plug-in refused the state");
    plugin.set_values(settings.values);
    SearchChoices chosen;
    if (!settings.target_lufs && !settings.true_peak_max) return chosen;
    held.emplace(reader, reader.info().channels);
    const int rate = reader.info().samplerate;
    try {
        if (settings.true_peak_max) {
            chosen.ceiling = find_ceiling_clip(module, settings, *held, rate, *settings.true_peak_max - aim_below_ceiling);
            chosen.gain = chosen.ceiling->gain;
        } else {
            chosen.gain = find_target_gain(module, settings, *held, rate, *settings.target_lufs);
        }
    } catch (const FileError& e) {
        throw FileError(shown_input + ": " + e.what());
    }
    std::vector<ParamValue> changes;
    if (chosen.gain) changes.push_back({plugin.find_param("Gain")->id, chosen.gain->value});
    if (chosen.ceiling) changes.push_back({plugin.find_param("Clip Amount")->id, chosen.ceiling->clip_value});
    plugin.set_values(changes);
    return chosen;
}

// What the report knows before the first sample: the files, their formats and
// each parameter's value as the render starts.
FileReport opening_report(const std::filesystem::path& input, const std::filesystem::path& output, const SF_INFO& info,
                          int format, unsigned oversample, const PluginInstance& plugin) {
    FileReport report;
    report.input = input;
    report.output = output;
    report.sample_rate = info.samplerate;
    report.channels = info.channels;
    report.frames = static_cast<std::uint64_t>(info.frames);
    report.input_format = describe_format(info.format);
    report.output_format = describe_format(format);
    if (const int rate = encodable_rate(format, info.samplerate); rate != info.samplerate)
        report.output_format += " at " + std::to_string(rate) + " Hz";
    report.oversample = oversample;
    for (const ParamInfo& p : plugin.params())
        report.settings.push_back(
            {p.name, plugin.value_to_text(p.id, plugin.value(p.id)), display_value(plugin, p, plugin.value(p.id))});
    return report;
}

// Where the rendered frames go: the writer, and the output's loudness meter
// when its figures are those of the samples as given.
struct RenderedSink {
    SoundFileWriter& writer;
    std::optional<LoudnessMeter>& loudness;
};

// The plug-in's pass over one file, block by block: the input measured
// (peak, samples at the threshold) as the automation changes the Gain and
// Clip Amount, the plug-in run through the oversampler with the automation
// at its instants, and what comes out interleaved, measured and written.
// Constructing it starts the plug-in.
class PluginPass {
public:
    PluginPass(PluginInstance& plugin, const RenderSettings& settings, const SF_INFO& info,
               std::function<FileError(const FileError&)> about_input)
        : plugin_(plugin),
          settings_(settings),
          sample_rate_(info.samplerate),
          channels_(info.channels),
          about_input_(std::move(about_input)),
          oversampler_(settings.oversample, settings.block,
                       [this](float* left, float* right, std::uint32_t frames, std::uint64_t first) {
                           plugin_.process(left, right, frames, pending_.take(first, frames));
                       }),
          gain_(plugin, plugin.find_param("Gain")),
          threshold_(plugin, plugin.find_param("Clip Amount")),
          left_(settings.block),
          right_(settings.block) {
        try {
            plugin_.start(static_cast<double>(sample_rate_) * settings.oversample, oversampler_.max_process_frames());
        } catch (const FileError& e) {
            throw about_input_(e);
        }
        figures_.gain_db = gain_.decibels();
    }

    // Interleaved input frames, run through the plug-in a block at a time;
    // what comes out is written at once.
    void run(const float* interleaved, std::size_t frames, const RenderedSink& sink) {
        for (std::size_t done = 0; done < frames; done += settings_.block) {
            const std::size_t block = std::min<std::size_t>(settings_.block, frames - done);
            run_block(interleaved + done * static_cast<std::size_t>(channels_), block);
        }
        write(sink);
    }

    // The frames the oversampler still holds.
    void finish(const RenderedSink& sink) {
        std::size_t ready = 0;
        try {
            ready = oversampler_.finish();
        } catch (const FileError& e) {
            throw about_input_(e);
        }
        emit(oversampler_.left(), oversampler_.right(), ready);
        write(sink);
    }

    [[nodiscard]] std::uint64_t position() const noexcept { return position_; }

    // The figures measured on the way, into the report.
    void report_to(FileReport& report) const {
        report.frames = position_;
        report.automation_points = next_point_;
        report.gain_db = figures_.gain_db;
        report.input_peak = figures_.input_peak;
        report.output_peak = figures_.output_peak;
        report.samples_at_threshold = figures_.samples_at_threshold;
        report.input_nonfinite = figures_.input_nonfinite;
        report.output_nonfinite = figures_.output_nonfinite;
    }

private:
    void run_block(const float* interleaved, std::size_t frames) {
        split_channels(interleaved, frames);
        take_automation(frames);
        measure_input(frames);
        for (const BlockEvent& e : block_events_) pending_.add((position_ + e.frame) * settings_.oversample, e.change);
        std::size_t ready = 0;
        try {
            ready = oversampler_.process(left_.data(), right_.data(), frames);
        } catch (const FileError& e) {
            throw about_input_(e);
        }
        emit(oversampler_.left(), oversampler_.right(), ready);
        position_ += frames;
    }

    void split_channels(const float* in, std::size_t frames) {
        float* left = left_.data();
        float* right = right_.data();
        if (channels_ == 1) {
            std::copy_n(in, frames, left);
            std::copy_n(in, frames, right);
        } else {
            for (std::size_t i = 0; i < frames; ++i) {
                left[i] = in[2 * i];
                right[i] = in[2 * i + 1];
            }
        }
    }

    // The automation points inside this block, at their frame within it.
    void take_automation(std::size_t frames) {
        const auto point_frame = [&](const AutomationPoint& p) {
            return static_cast<std::uint64_t>(std::llround(p.seconds * sample_rate_));
        };
        block_events_.clear();
        for (; next_point_ < settings_.automation.size() &&
               point_frame(settings_.automation[next_point_]) < position_ + frames;
             ++next_point_) {
            const AutomationPoint& p = settings_.automation[next_point_];
            block_events_.push_back(
                {static_cast<std::uint32_t>(point_frame(p) - std::min(point_frame(p), position_)), p.change});
        }
    }

    // Input statistics, segment by segment between the automation points.
    void measure_input(std::size_t frames) {
        std::size_t start = 0;
        for (std::size_t e = 0; e <= block_events_.size(); ++e) {
            const std::size_t end = e < block_events_.size() ? block_events_[e].frame : frames;
            const float limit = threshold_.linear() / gain_.linear();
            figures_.samples_at_threshold +=
                measure(left_.data() + start, end - start, limit, figures_.input_peak, figures_.input_nonfinite);
            if (channels_ == 2)
                figures_.samples_at_threshold +=
                    measure(right_.data() + start, end - start, limit, figures_.input_peak, figures_.input_nonfinite);
            if (e < block_events_.size()) {
                gain_.apply(block_events_[e].change);
                threshold_.apply(block_events_[e].change);
            }
            start = std::max(start, end);
        }
    }

    // Interleaves what the oversampler has ready (all of a block without
    // oversampling) behind the frames not yet written.
    void emit(const float* left, const float* right, std::size_t frames) {
        const auto channels = static_cast<std::size_t>(channels_);
        out_frames_.resize(out_frames_.size() + frames * channels);
        float* out = out_frames_.data() + out_frames_.size() - frames * channels;
        if (channels_ == 1) {
            std::copy_n(left, frames, out);
            (void)measure(left, frames, 0.0f, figures_.output_peak, figures_.output_nonfinite);
        } else {
            for (std::size_t i = 0; i < frames; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
            (void)measure(left, frames, 0.0f, figures_.output_peak, figures_.output_nonfinite);
            (void)measure(right, frames, 0.0f, figures_.output_peak, figures_.output_nonfinite);
        }
    }

    void write(const RenderedSink& sink) {
        const std::size_t frames = out_frames_.size() / static_cast<std::size_t>(channels_);
        if (sink.loudness) sink.loudness->add(out_frames_.data(), frames);
        sink.writer.write(out_frames_.data(), frames);
        out_frames_.clear();
    }

    PluginInstance& plugin_;
    const RenderSettings& settings_;
    const int sample_rate_;
    const int channels_;
    std::function<FileError(const FileError&)> about_input_;
    // Changes at input frames, placed at their instant in the oversampled stream.
    PendingChanges pending_;
    Oversampler oversampler_;
    DecibelTracker gain_;
    DecibelTracker threshold_;
    std::vector<float> left_, right_, out_frames_;
    std::vector<BlockEvent> block_events_;
    std::size_t next_point_ = 0;
    std::uint64_t position_ = 0;
    struct Figures {
        double gain_db = 0.0;
        float input_peak = 0.0f;
        float output_peak = 0.0f;
        std::uint64_t samples_at_threshold = 0;
        std::uint64_t input_nonfinite = 0;
        std::uint64_t output_nonfinite = 0;
    } figures_;
};

// A coded output's peak and loudness, from the file as written, decoded. A
// stream cannot be read back, and says so in the report.
void measure_written(FileReport& report, const OutputFile& file, bool loudness, std::size_t block,
                     std::optional<LoudnessMeter>& output_loudness) {
    float output_peak = 0.0f;
    report.output_nonfinite = 0;
    report.output_measured = !file.streaming();
    if (report.output_measured) {
        SoundFileReader written(file.written_path());
        // At its own rate: an Opus file may be written at another than the input's.
        if (loudness) output_loudness.emplace(report.channels, written.info().samplerate);
        std::vector<float> interleaved(block * static_cast<std::size_t>(report.channels));
        for (std::size_t frames; (frames = written.read(interleaved.data(), block)) > 0;) {
            (void)measure(interleaved.data(), frames * static_cast<std::size_t>(report.channels), 0.0f, output_peak,
                          report.output_nonfinite);
            if (output_loudness) output_loudness->add(interleaved.data(), frames);
        }
    }
    report.output_peak = output_peak;
}

// What the render leaves to say: a short input, samples that are not finite,
// the loudness target reached, an output above full scale.
void add_closing_notes(FileReport& report, const SoundFileReader& reader, int format, const SearchChoices& chosen,
                       const RenderSettings& settings) {
    const std::uint64_t position = report.frames;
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
    if (chosen.gain && settings.target_lufs)
        report.target = target_report(*settings.target_lufs, *chosen.gain, report.output_loudness);
    if (chosen.ceiling)
        report.ceiling = ceiling_report(*settings.true_peak_max, *chosen.ceiling, settings.oversample,
                                        report.output_loudness
                                            ? std::optional<double>(report.output_loudness->true_peak_dbtp)
                                            : std::nullopt);
    if (report.output_loudness && report.output_loudness->true_peak_dbtp > 0.0)
        report.output_warnings.push_back(true_peak_warning(report.output_loudness->true_peak_dbtp));
}

// One render of the file; with a true-peak ceiling, throws CeilingMissed
// (writing nothing) when the written file reads over it.
FileReport render_pass(const ClapModule& module, const RenderSettings& settings, const std::filesystem::path& input,
                       const std::filesystem::path& output, const RenderProgress& on_progress,
                       double aim_below_ceiling) {
    const std::string shown_input = shown_path(input, true);
    SoundFileReader reader(input);
    const SF_INFO& info = reader.info();
    if (info.channels > MAX_CHANNELS)
        throw FileError(shown_input + ": has " + std::to_string(info.channels) +
                        " channels; only mono and stereo files are rendered");
    const OutputEncoding encoding = output_encoding(info, output, settings);
    const bool coded = is_coded(encoding.format);
    if (settings.true_peak_max && coded && is_stream_target(output))
        throw FileError(shown_path(output, false) + ": " + describe_format(encoding.format) +
                        " on a stream cannot be decoded back to check --true-peak-max");

    PluginInstance plugin(module);
    std::optional<HeldInput> held;
    const SearchChoices chosen =
        set_up_plugin(plugin, module, settings, held, reader, shown_input, aim_below_ceiling);
    PluginPass pass(plugin, settings, info,
                    [&](const FileError& e) { return FileError(shown_input + ": " + e.what()); });
    FileReport report = opening_report(input, output, info, encoding.format, settings.oversample, plugin);

    OutputFile file(output);
    SoundFileWriter writer(file.fd(), shown_path(output, false), encoding.format, info.samplerate, info.channels,
                           file.streaming(), static_cast<std::uint64_t>(info.frames));
    writer.set_encoder(encoding.encoder);
    writer.set_tags(reader.tags());
    ProgressBar progress(settings.progress,
                         is_standard_stream(input) ? shown_path(input, true) : input.filename().string(),
                         info.samplerate);
    std::optional<LoudnessMeter> input_loudness, output_loudness;
    if (settings.loudness) {
        input_loudness.emplace(info.channels, info.samplerate);
        if (!coded) output_loudness.emplace(info.channels, info.samplerate);
    }
    const RenderedSink sink{writer, output_loudness};
    const std::size_t chunk = io_chunk_frames(settings.block);
    std::vector<float> interleaved(chunk * static_cast<std::size_t>(info.channels));
    for (;;) {
        const std::size_t frames =
            held ? held->read(interleaved.data(), chunk) : reader.read(interleaved.data(), chunk);
        if (frames == 0) break;
        if (input_loudness) input_loudness->add(interleaved.data(), frames);
        pass.run(interleaved.data(), frames, sink);
        progress.update(pass.position(), report.frames);
        if (on_progress)
            on_progress(static_cast<double>(pass.position()) / info.samplerate,
                        static_cast<double>(report.frames) / info.samplerate);
    }
    pass.finish(sink);
    pass.report_to(report);
    writer.close();
    if (coded) measure_written(report, file, settings.loudness, settings.block, output_loudness);
    if (settings.true_peak_max && output_loudness &&
        output_loudness->result().true_peak_dbtp > *settings.true_peak_max)
        throw CeilingMissed{output_loudness->result().true_peak_dbtp};
    file.commit();
    if (file.other_names() > 0)
        report.output_warnings.push_back(
            file.other_names() == 1
                ? "had another name (a hard link); that name keeps the old audio, this one has the new"
                : "had " + std::to_string(file.other_names()) +
                      " other names (hard links); those keep the old audio, this one has the new");

    if (input_loudness) report.input_loudness = input_loudness->result();
    if (output_loudness) report.output_loudness = output_loudness->result();
    add_closing_notes(report, reader, encoding.format, chosen, settings);
    return report;
}

}  // namespace

FileReport render_file(const ClapModule& module, const RenderSettings& settings, const std::filesystem::path& input,
                       const std::filesystem::path& output, const RenderProgress& on_progress) {
    if (!settings.true_peak_max) return render_pass(module, settings, input, output, on_progress, 0.0);
    double below = CEILING_MARGIN_DB;
    for (unsigned writes = 1;; ++writes) {
        try {
            FileReport report = render_pass(module, settings, input, output, on_progress, below);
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
