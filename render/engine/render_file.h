// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Rendering one file: read it, run it through a fresh plug-in instance in
// blocks, with the automation placed at its exact samples, and write the
// result safely (OutputFile). Under oversampling the plug-in runs at N times
// the rate between libsoxr's filters, its automation at the same instants.
// Mono files run as dual mono through the stereo layout and are written back
// as mono; files with more channels are refused.
#pragma once

#include "audio_io/output_format.h"
#include "cli/render_report.h"
#include "engine/automation_file.h"
#include "engine/clap_module.h"
#include "engine/plugin_instance.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct RenderSettings {
    std::string state;               // CLAP stream form; empty: none
    std::vector<ParamValue> values;  // applied after the state
    std::vector<AutomationPoint> automation;
    std::uint32_t block = 512;
    OutputFormatRequest format;
    std::optional<double> quality;  // --quality, on the output encoder's scale
    unsigned oversample = 1;        // the plug-in runs at this many times the file's rate
    bool loudness = false;          // measure input and output loudness
    bool progress = false;
    // --target-lufs: the Gain is searched for.
    std::optional<double> target_lufs;
    // --true-peak-max: the Clip Amount is searched for, down from its setting,
    // so that the written file's true peak (decoded, for coded formats) is at most this.
    std::optional<double> true_peak_max;
};

// Throws FileError naming the file; nothing is left at `output` then.
[[nodiscard]] FileReport render_file(const ClapModule& module, const RenderSettings& settings,
                                     const std::filesystem::path& input, const std::filesystem::path& output);
