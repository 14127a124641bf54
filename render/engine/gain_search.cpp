// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/gain_search.h"

#include "engine/oversampler.h"
#include "engine/param_text.h"
#include "engine/pending_changes.h"
#include "meters/loudness_meter.h"
#include "render_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Renders the held input repeatedly, changing only the Gain, until the output's loudness meets a
// target. rendered_figures is one complete pass: it feeds blocks through the oversampler into a
// new plug-in instance and the result into a loudness meter. find_target_gain picks the Gain for
// each pass from the earlier ones, keeping a bracket of passes short of and past the target. The
// threshold search in the engine uses both functions, and with_value to lay its trial setting over
// the given ones.
constexpr unsigned MAX_PASSES = 24;

// gain_db is the dB asked for, before the plug-in's own display conversion, so slopes are taken
// from the exact steps.
struct Pass {
    double gain_db;
    double lufs;
    double true_peak_dbtp;
};

// Silence has no finite loudness; writing "-inf" here keeps the messages the same on each
// platform.
std::string lufs_text(double lufs) {
    if (!std::isfinite(lufs)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", lufs);
    return text;
}

std::string db_text(double db) {
    char text[32];
    std::snprintf(text, sizeof(text), "%+.4g", db);
    return text;
}

}  // namespace

RenderSettings with_value(const RenderSettings& settings, clap_id id, double value) {
    RenderSettings changed = settings;
    changed.values.push_back({id, value});
    return changed;
}

PassFigures rendered_figures(const ClapModule& module, const RenderSettings& settings, const HeldInput& input,
                             int sample_rate) {
    PluginInstance plugin(module);
    // The state is loaded before the values, so that the values override what the state holds.
    if (!settings.state.empty() && !plugin.load_state(settings.state)) throw FileError("the plug-in refused the state");
    plugin.set_values(settings.values);

    PendingChanges pending;
    // The callback runs inside oversampler.process and finish, at the raised rate; it takes from
    // pending the changes that fall in the frames it is given.
    Oversampler oversampler(settings.oversample, settings.block,
                            [&](float* left, float* right, std::uint32_t frames, std::uint64_t first) {
                                plugin.process(left, right, frames, pending.take(first, frames));
                            });
    // The largest block is known only once the oversampler exists, and the plug-in must be started
    // before the first block reaches it.
    plugin.start(static_cast<double>(sample_rate) * settings.oversample, oversampler.max_process_frames());

    const int channels = input.channels;
    LoudnessMeter meter(channels, sample_rate,
                        settings.true_peak_max ? LoudnessMeter::Figures::IntegratedAndTruePeak
                                               : LoudnessMeter::Figures::IntegratedOnly);
    std::vector<float> left(settings.block), right(settings.block), out;
    const auto measure = [&](const float* l, const float* r, std::size_t frames) {
        // Mono input was copied to both sides, so only the left one is measured; stereo is
        // interleaved for the meter.
        if (channels == 1) return meter.add(l, frames);
        out.resize(2 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        meter.add(out.data(), frames);
    };
    std::size_t next_point = 0;
    const std::size_t total = input.frames();
    for (std::size_t position = 0; position < total; position += settings.block) {
        const std::size_t frames = std::min<std::size_t>(settings.block, total - position);
        const float* in = input.samples.data() + position * static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = in[i * static_cast<std::size_t>(channels)];
            // channels - 1 is 0 for mono, which gives the right side the same sample as the left,
            // and 1 for stereo.
            right[i] = in[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels - 1)];
        }
        // Automation at its sample, as render_file places it.
        for (; next_point < settings.automation.size(); ++next_point) {
            const AutomationPoint& p = settings.automation[next_point];
            const auto frame = static_cast<std::uint64_t>(std::llround(p.seconds * sample_rate));
            // A point beyond this block stays at next_point for a later one, which relies on the
            // automation being sorted by time.
            if (frame >= position + frames) break;
            // Positions in pending count oversampled frames: 0.5 s at 48000 Hz is frame 24000, and
            // at 4x it is stored as 96000.
            pending.add(std::max<std::uint64_t>(frame, position) * settings.oversample, p.change);
        }
        // Must follow the loop above, since the plug-in takes its changes during this call. The
        // number of frames that come out is used for measuring, not the number put in.
        const std::size_t ready = oversampler.process(left.data(), right.data(), frames);
        measure(oversampler.left(), oversampler.right(), ready);
    }
    // Brings out the frames the oversampler still holds; without them the end of the input would
    // be missing from the figures.
    const std::size_t ready = oversampler.finish();
    measure(oversampler.left(), oversampler.right(), ready);
    const Loudness result = meter.result();
    return {result.integrated_lufs, result.true_peak_dbtp};
}

GainChoice find_target_gain(const ClapModule& module, const RenderSettings& settings, const HeldInput& input,
                            int sample_rate, double target_lufs,
                            const std::function<void(double gain_db, const PassFigures&)>& seen) {
    // Serves only to look up the Gain and convert its values, so neither the state nor the
    // settings are loaded into it.
    const PluginInstance probe(module);
    const ParamInfo* gain = probe.find_param("Gain");
    if (!gain) throw FileError("the plug-in has no Gain to set");
    const double lowest = display_value(probe, *gain, 0.0);
    const double highest = display_value(probe, *gain, 1.0);
    const auto value_of = [&](double db) { return std::clamp((db - lowest) / (highest - lowest), 0.0, 1.0); };
    unsigned passes = 0;
    const auto render = [&](double db) {
        ++passes;
        const PassFigures figures =
            rendered_figures(module, with_value(settings, gain->id, value_of(db)), input, sample_rate);
        // seen gets the Gain as the plug-in displays it, which can differ from the dB asked for.
        if (seen) seen(display_value(probe, *gain, value_of(db)), figures);
        return Pass{db, figures.lufs, figures.true_peak_dbtp};
    };
    const auto done = [&](const Pass& p) {
        return GainChoice{value_of(p.gain_db), display_value(probe, *gain, value_of(p.gain_db)), p.lufs,
                          p.true_peak_dbtp, passes};
    };
    const auto out_of_reach = [&](double low_lufs, double high_lufs) {
        return FileError(lufs_text(target_lufs) + " LUFS is out of reach: Gain " + db_text(lowest) + " to " +
                         db_text(highest) + " dB gives " + lufs_text(low_lufs) + " to " + lufs_text(high_lufs) +
                         " LUFS with these settings");
    };

    // Below the clipper's knee the loudness follows the Gain dB for dB.
    Pass last = render(std::clamp(0.0, lowest, highest));
    // Below the gates at 0 dB, perhaps not at the top of the range.
    if (!std::isfinite(last.lufs)) last = render(highest);
    if (!std::isfinite(last.lufs))
        throw FileError(lufs_text(target_lufs) + " LUFS is out of reach: the input is silent (below the loudness " +
                        "gate even at Gain " + db_text(highest) + " dB), so no Gain gives it a loudness");
    std::optional<Pass> below, above;  // the bracket: passes short of and past the target
    std::optional<Pass> previous;
    while (std::fabs(last.lufs - target_lufs) > TARGET_TOLERANCE_LU) {
        (last.lufs < target_lufs ? below : above) = last;
        // Ends with the target still between two nearly equal Gains: the loudness jumps there, and
        // halving further would not help.
        if (below && above && above->gain_db - below->gain_db < 1e-4) break;
        double slope = 1.0;
        // The first step has no earlier pass and uses 1 LU per dB; two passes at almost the same
        // Gain would give a meaningless slope.
        if (previous && std::fabs(last.gain_db - previous->gain_db) > 1e-9)
            slope = (last.lufs - previous->lufs) / (last.gain_db - previous->gain_db);
        // For a target of -14, a pass of -20 LUFS at 0 dB leads to +6 dB. If that gives -15, the
        // slope is 5 / 6 and the next Gain is 6 + 1.2 = 7.2 dB. Where the loudness hardly moves, a
        // fixed step of 6 dB towards the target replaces the division.
        double next = slope > 1e-3 ? last.gain_db + (target_lufs - last.lufs) / slope
                                   : last.gain_db + (last.lufs < target_lufs ? 6.0 : -6.0);
        next = std::clamp(next, lowest, highest);
        // Inside a bracket each pass has to narrow it; a secant that lands on or outside an end is
        // replaced by the midpoint.
        if (below && above && !(next > below->gain_db && next < above->gain_db))
            next = (below->gain_db + above->gain_db) / 2.0;
        if (passes >= MAX_PASSES) break;
        if (next == last.gain_db) {
            // Pinned at an end of the range: that end is as far as the Gain goes.
            const bool at_top = last.lufs < target_lufs;
            // This extra pass at the opposite end only supplies the other loudness for the
            // message, which lists the low end first.
            const Pass other = render(at_top ? lowest : highest);
            throw at_top ? out_of_reach(other.lufs, last.lufs) : out_of_reach(last.lufs, other.lufs);
        }
        // Has to be saved before last is overwritten, as the next slope needs both passes.
        previous = last;
        last = render(next);
    }
    // A loudness that jumps across the target leaves the closest pass.
    for (const std::optional<Pass>& p : {below, above})
        if (p && std::fabs(p->lufs - target_lufs) < std::fabs(last.lufs - target_lufs)) last = *p;
    // Leaving the loop early is no failure in itself: a closest pass 0.05 LU off is still
    // accepted, one 0.3 LU off is not.
    if (std::fabs(last.lufs - target_lufs) > REACHED_TOLERANCE_LU)
        throw FileError(lufs_text(target_lufs) + " LUFS was not reached: the loudness jumps past it between Gain " +
                        db_text(below ? below->gain_db : lowest) + " and " + db_text(above ? above->gain_db : highest) +
                        " dB");
    return done(last);
}

TargetReport target_report(double target_lufs, const GainChoice& chosen, const std::optional<Loudness>& written) {
    return {target_lufs, chosen.gain_db, written ? written->integrated_lufs : chosen.lufs, chosen.passes};
}
