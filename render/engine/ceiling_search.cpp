// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/ceiling_search.h"

#include "engine/param_text.h"
#include "render_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Looks for the highest clip threshold whose render stays under a true-peak aim. find_ceiling_clip
// keeps one plug-in instance only to convert between dB and parameter values; the audio runs
// through rendered_figures, or through find_target_gain when a loudness is asked for too. Each
// trial's outcome moves one end of a bracket, and the bracket decides the next threshold. The
// result is a CeilingChoice, which ceiling_report turns into report figures, or an exception that
// names the nearest pair reached.
constexpr unsigned MAX_STEPS = 16;
// Thresholds closer than this are one threshold.
constexpr double RESOLUTION_DB = 0.005;

// When error is not empty the figures are just zeros and must not be compared with the aim. gain
// is filled only when a loudness target is set.
struct Trial {
    double clip_db;
    std::optional<GainChoice> gain;
    double lufs;
    double true_peak_dbtp;
    std::string error;  // the loudness target is out of reach at this threshold
};

// A pass as the failure message names it.
struct Reached {
    double clip_db, gain_db, lufs, true_peak_dbtp;
};

// The format must take exactly one double; text beyond 47 characters would be cut.
std::string text(const char* format, double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

}  // namespace

CeilingChoice find_ceiling_clip(const ClapModule& module, const RenderSettings& settings, const HeldInput& input,
                                int sample_rate, double aim_dbtp) {
    // The probe gets the state first and the values after it, as the renders do, so the settings
    // read from it below are the ones the renders start from.
    PluginInstance probe(module);
    if (!settings.state.empty() && !probe.load_state(settings.state)) throw FileError("the plug-in refused the state");
    probe.set_values(settings.values);
    const ParamInfo* clip = probe.find_param("Clip Amount");
    const ParamInfo* gain = probe.find_param("Gain");
    if (!clip || !gain) throw FileError("the plug-in has no Clip Amount and Gain to set");
    const double bottom = display_value(probe, *clip, 0.0);
    const double top = display_value(probe, *clip, 1.0);
    const double highest = display_value(probe, *clip, probe.value(clip->id));  // as set: clip no less
    const double gain_as_set = display_value(probe, *gain, probe.value(gain->id));
    // Maps dB linearly onto 0 to 1 and clamps what lies outside. If the range were -24 to 0 dB, -6
    // dB would give 18 / 24 = 0.75.
    const auto value_of = [&](double db) { return std::clamp((db - bottom) / (top - bottom), 0.0, 1.0); };
    const double ceiling = settings.true_peak_max.value_or(aim_dbtp);

    unsigned passes = 0;
    std::optional<Reached> nearest;
    // Distance from the pair asked for: dB over the ceiling plus LU off the target.
    const auto distance = [&](const Reached& r) {
        // A peak under the ceiling adds nothing. With a ceiling of -1 dBTP and a target of -14
        // LUFS, a render at -0.4 dBTP and -14.5 LUFS is 0.6 + 0.5 = 1.1 away.
        return std::max(0.0, r.true_peak_dbtp - ceiling) +
               (settings.target_lufs ? std::fabs(r.lufs - *settings.target_lufs) : 0.0);
    };
    const auto consider = [&](const Reached& r) {
        // A render without a finite loudness is left out; as the first one seen it would otherwise
        // take the empty slot and end up in the message.
        if (std::isfinite(r.lufs) && (!nearest || distance(r) < distance(*nearest))) nearest = r;
    };
    const auto trial = [&](double db) {
        const RenderSettings s = with_value(settings, clip->id, value_of(db));
        if (settings.target_lufs) {
            try {
                const GainChoice g = find_target_gain(module, s, input, sample_rate, *settings.target_lufs,
                                                      [&](double gain_db, const PassFigures& f) {
                                                          // Counted here rather than from the returned
                                                          // GainChoice, because a Gain search that throws
                                                          // returns none and its renders still count.
                                                          ++passes;
                                                          consider({db, gain_db, f.lufs, f.true_peak_dbtp});
                                                      });
                return Trial{db, g, g.lufs, g.true_peak_dbtp, {}};
            } catch (const FileError& e) {
                // A Gain search that fails becomes an outcome instead of ending the whole search,
                // so that a higher threshold can still be tried.
                return Trial{db, std::nullopt, 0.0, 0.0, e.what()};
            }
        }
        ++passes;
        const PassFigures f = rendered_figures(module, s, input, sample_rate);
        consider({db, gain_as_set, f.lufs, f.true_peak_dbtp});
        return Trial{db, std::nullopt, f.lufs, f.true_peak_dbtp, {}};
    };
    const auto chosen = [&](const Trial& t) {
        return CeilingChoice{value_of(t.clip_db), display_value(probe, *clip, value_of(t.clip_db)), t.gain, t.lufs,
                             t.true_peak_dbtp, passes};
    };

    Trial first = trial(highest);
    // The starting threshold is the highest allowed, so a loudness out of reach here is final and
    // its own message is passed on.
    if (!first.error.empty()) throw FileError(first.error);
    if (first.true_peak_dbtp <= aim_dbtp) return chosen(first);
    std::optional<Trial> under;              // the highest threshold under the aim so far
    Trial over = first;                      // the lowest over it
    std::optional<double> target_lost_below;  // the highest threshold where the Gain cannot reach the target
    // Aim in the middle of the tolerance, so one more secant rarely overshoots it.
    const double goal = aim_dbtp - CEILING_TOLERANCE_DB / 2;
    for (unsigned step = 0; step < MAX_STEPS; ++step) {
        // Assumes 1 dB of peak for 1 dB of threshold: 0.8 dBTP at 0 dB with a goal of -1.05 gives
        // -1.85 dB next.
        double next = over.clip_db - (over.true_peak_dbtp - goal);
        if (under) {
            const double slope = (over.true_peak_dbtp - under->true_peak_dbtp) / (over.clip_db - under->clip_db);
            // Secant through the bracket's ends: -2.0 dBTP at -3 dB and -0.2 dBTP at -1 dB give a
            // slope of 0.9, so a goal of -1.05 leads to about -1.94 dB. A nearly flat slope is not
            // divided by, as the step would be huge.
            next = slope > 1e-3 ? under->clip_db + (goal - under->true_peak_dbtp) / slope : next;
            // Written as a negation so that a NaN also falls back to the midpoint.
            if (!(next > under->clip_db && next < over.clip_db)) next = (under->clip_db + over.clip_db) / 2;
        } else if (target_lost_below && !(next > *target_lost_below)) {
            next = (*target_lost_below + over.clip_db) / 2;
        }
        next = std::max(next, bottom);
        // Nothing left between the bracket's ends, or over at the bottom of the range.
        const double low_end = under ? under->clip_db : target_lost_below.value_or(bottom - RESOLUTION_DB);
        if (over.clip_db - low_end <= RESOLUTION_DB) break;
        const Trial t = trial(next);
        if (!t.error.empty()) {
            target_lost_below = next;
        } else if (t.true_peak_dbtp <= aim_dbtp) {
            // A trial under the aim but by more than the tolerance is kept, and the search goes on
            // for a higher threshold with less clipping.
            if (!under || t.clip_db > under->clip_db) under = t;
            if (aim_dbtp - t.true_peak_dbtp <= CEILING_TOLERANCE_DB) break;
        } else {
            over = t;
        }
    }
    // Also reached when the steps run out or the bracket closes: the kept threshold may then be
    // further below the aim than the tolerance, but it does meet the aim.
    if (under) return chosen(*under);

    std::string asked = text("%.1f dBTP", ceiling);
    if (settings.target_lufs) asked = text("%.1f LUFS", *settings.target_lufs) + " under " + asked;
    std::string reason;
    if (target_lost_below)
        reason = "from Clip Amount " + text("%.2f dB", over.clip_db) + " up the true peak is over the ceiling, below " +
                 text("%.2f dB", *target_lost_below) + " no Gain reaches the loudness";
    else
        reason = "Clip Amount " + text("%.2f dB", over.clip_db) + " still gives " +
                 text("%+.2f dBTP", over.true_peak_dbtp);
    std::string message = asked + " is out of reach: " + reason;
    if (nearest)
        message += "; the nearest reached is " + text("%.2f LUFS", nearest->lufs) + " at " +
                   text("%+.2f dBTP", nearest->true_peak_dbtp) + " (Gain " + text("%+.2f dB", nearest->gain_db) +
                   ", Clip Amount " + text("%.2f dB", nearest->clip_db) + ")";
    throw FileError(message);
}

// The peak measured on the written file takes precedence over the one from the search's render.
CeilingReport ceiling_report(double ceiling_dbtp, const CeilingChoice& chosen, unsigned oversample,
                             std::optional<double> written_dbtp) {
    return {ceiling_dbtp,
            oversample > 1 ? "clip amount, oversampled " + std::to_string(oversample) + "x" : "clip amount",
            chosen.clip_db,
            written_dbtp.value_or(chosen.true_peak_dbtp),
            chosen.passes,
            1};
}
