// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The Gain at which a file's output reaches a target integrated loudness,
// found from renders of the input in memory: each pass runs the whole file
// through a fresh plug-in instance with every other setting and automation
// as given, and measures only the output's integrated loudness. The output's
// loudness rises with the Gain by 1 LU per dB until the clipper bites, less
// after; so the search steps by that slope, then by secants through the last
// two passes, bisecting inside the bracket when a secant would leave it.
#pragma once

#include "audio_io/held_input.h"
#include "cli/render_report.h"
#include "engine/clap_module.h"
#include "engine/render_settings.h"

#include <functional>
#include <optional>

struct GainChoice {
    double value;           // the Gain's CLAP value
    double gain_db;         // as the report shows it
    double lufs;            // the output's integrated loudness at that Gain
    double true_peak_dbtp;  // its true peak, with a ceiling set; else -infinity
    unsigned passes;        // renders it took
};

// What one render in memory measured.
struct PassFigures {
    double lufs;
    double true_peak_dbtp;  // -infinity unless a ceiling is set
};

// Passes stop within this of the target.
inline constexpr double TARGET_TOLERANCE_LU = 0.02;
// What a search that cannot get closer (the loudness jumps) must still reach.
inline constexpr double REACHED_TOLERANCE_LU = 0.1;

// Throws FileError when no Gain in the parameter's range reaches the target,
// naming the loudness the range does reach.
// Each pass's Gain and figures go to `seen` when given.
[[nodiscard]] GainChoice find_target_gain(const ClapModule& module, const RenderSettings& settings,
                                          const HeldInput& input, int sample_rate, double target_lufs,
                                          const std::function<void(double gain_db, const PassFigures&)>& seen = {});

// What the report tells of the choice: the loudness reached is the written
// file's where it was measured, else the search's.
[[nodiscard]] TargetReport target_report(double target_lufs, const GainChoice& chosen,
                                         const std::optional<Loudness>& written);

// Integrated loudness (and with a ceiling set, the true peak) of one render
// of `input` with the settings' values.
[[nodiscard]] PassFigures rendered_figures(const ClapModule& module, const RenderSettings& settings,
                                           const HeldInput& input, int sample_rate);

// The settings with one more value, applied after the others.
[[nodiscard]] RenderSettings with_value(const RenderSettings& settings, clap_id id, double value);
