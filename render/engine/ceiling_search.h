// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The Clip Amount at which a file's output keeps under a true-peak ceiling,
// the clipper's own way: the threshold comes down until the true peak of the
// output (the clip's overshoot between samples, and under oversampling the
// ringing of the way back down, included) is under it. With a loudness
// target each Clip Amount tried gets its own Gain search, so the pair comes
// out together. The true peak falls about a dB for each dB the threshold
// falls, so the search steps by that slope, then by secants, bisecting inside
// the bracket of thresholds under and over the ceiling. It takes the highest
// threshold found within CEILING_TOLERANCE_DB under the aim: the least clipping.
#pragma once

#include "audio_io/held_input.h"
#include "cli/render_report.h"
#include "engine/gain_search.h"
#include "engine/render_settings.h"

#include <optional>

struct CeilingChoice {
    double clip_value;  // the Clip Amount's CLAP value
    double clip_db;
    std::optional<GainChoice> gain;  // with a loudness target
    double lufs;                     // the search's render's
    double true_peak_dbtp;
    unsigned passes;  // renders it took, the Gain searches' included
};

// How far under the aim a threshold may leave the true peak: lower would clip more than needed.
inline constexpr double CEILING_TOLERANCE_DB = 0.1;

// Throws FileError when no Clip Amount in the parameter's range (down from
// the one set) keeps under `aim_dbtp`, with the target's loudness where one
// is set; the message gives the nearest pair of loudness and true peak the
// search reached.
[[nodiscard]] CeilingChoice find_ceiling_clip(const ClapModule& module, const RenderSettings& settings,
                                              const HeldInput& input, int sample_rate, double aim_dbtp);

// The report's account of the choice; `written` is the true peak of the file as written, when measured.
[[nodiscard]] CeilingReport ceiling_report(double ceiling_dbtp, const CeilingChoice& chosen, unsigned oversample,
                                           std::optional<double> written_dbtp);
