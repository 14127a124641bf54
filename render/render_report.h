// FileReport: what the program tells about each file, as text lines for
// people or as one JSON object per file (one per line) for scripts.
#pragma once

#include "loudness_meter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FileReport {
    std::filesystem::path input;
    std::filesystem::path output;
    int sample_rate = 0;
    int channels = 0;
    std::uint64_t frames = 0;
    std::string input_format;
    std::string output_format;
    // Each parameter's name and value text as the plug-in reports them once
    // the state and options are applied.
    std::vector<std::pair<std::string, std::string>> settings;
    double gain_db = 0.0;
    double input_peak = 0.0;  // linear sample peak
    double output_peak = 0.0;
    std::uint64_t samples_at_threshold = 0;  // after the gain, at or beyond the clip threshold
    std::size_t automation_points = 0;
    unsigned oversample = 1;
    std::optional<Loudness> input_loudness;  // none when not measured
    std::optional<Loudness> output_loudness;

    [[nodiscard]] double threshold_share() const noexcept;
};

// Indented lines under "INPUT -> OUTPUT".
[[nodiscard]] std::string report_text(const FileReport& report);
[[nodiscard]] nlohmann::ordered_json report_json(const FileReport& report);
// The object for a file that failed: input, output and the error line.
[[nodiscard]] nlohmann::ordered_json failure_json(const std::filesystem::path& input,
                                                  const std::filesystem::path& output, const std::string& error);

// 20·log10 of a linear peak; -infinity for silence.
[[nodiscard]] double to_dbfs(double peak) noexcept;
