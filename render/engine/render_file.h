// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Rendering one file: read it, run it through a fresh plug-in instance in
// blocks, with the automation placed at its exact samples, and write the
// result safely (OutputFile). Under oversampling the plug-in runs at N times
// the rate between libsoxr's filters, its automation at the same instants.
// Mono files run as dual mono through the stereo layout and are written back
// as mono; files with more channels are refused.
#pragma once

#include "cli/render_report.h"
#include "engine/clap_module.h"
#include "engine/render_settings.h"

#include <filesystem>
#include <functional>

// Told, block by block, the seconds of audio rendered and the file's length.
using RenderProgress = std::function<void(double done_seconds, double total_seconds)>;

// Throws FileError naming the file; nothing is left at `output` then.
[[nodiscard]] FileReport render_file(const ClapModule& module, const RenderSettings& settings,
                                     const std::filesystem::path& input, const std::filesystem::path& output,
                                     const RenderProgress& on_progress = {});
