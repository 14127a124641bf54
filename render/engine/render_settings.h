// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// RenderSettings: what the command line asks of every file's render, the same
// for each file of a batch.
#pragma once

#include "audio_io/output_format.h"
#include "engine/automation_file.h"
#include "engine/plugin_instance.h"

#include <cstdint>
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
