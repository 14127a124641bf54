// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// --analyze: each input measured as a render would measure it, and nothing
// written. The input's peak, its loudness when asked, and the share of its
// samples that the given settings (gain, clip amount, automation) would
// take to the clip threshold.
#pragma once

#include "cli/render_report.h"
#include "engine/clap_module.h"
#include "engine/render_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

// Throws FileError naming the input.
[[nodiscard]] FileReport analyze_file(const ClapModule& module, const RenderSettings& settings,
                                      const std::filesystem::path& input);

// The report's lines under the input's name.
[[nodiscard]] std::string analysis_text(const FileReport& report);
// The render's JSON object, its "output" null and its output figures left out.
[[nodiscard]] nlohmann::ordered_json analysis_json(const FileReport& report);
