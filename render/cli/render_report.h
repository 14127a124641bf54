// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// FileReport: what the program tells about each file, as text lines for
// people or as one JSON object per file (one per line) for scripts.
#pragma once

#include "meters/loudness_meter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The Gain a loudness target chose, and the loudness it reached: of the file
// as written (decoded), or of the search's render when that cannot be read back.
struct TargetReport {
    double target_lufs;
    double gain_db;
    double reached_lufs;
    unsigned passes;
};

// A true-peak ceiling: the Clip Amount chosen, and the true peak reached: of
// the file as written (decoded, for coded formats), or of the search's render
// when that cannot be read back.
struct CeilingReport {
    double max_dbtp;
    std::string method;  // "clip amount", "clip amount, oversampled 4x"
    double clip_db;
    double reached_dbtp;
    unsigned passes;
    unsigned writes;  // more than 1 when an encoder's overs needed the aim lowered
};

struct FileReport {
    std::filesystem::path input;
    std::filesystem::path output;
    int sample_rate = 0;
    int channels = 0;
    std::uint64_t frames = 0;
    std::string input_format;
    std::string output_format;
    // Each parameter as the plug-in applies it once the state and options are
    // applied: its name, its value text and the value in the text's unit.
    struct Setting {
        std::string name;
        std::string text;  // "38%"
        double value;      // 37.5
    };
    std::vector<Setting> settings;
    double gain_db = 0.0;
    double input_peak = 0.0;  // linear sample peak
    double output_peak = 0.0;
    // False for a coded format sent to a stream, which cannot be decoded back.
    bool output_measured = true;
    std::uint64_t samples_at_threshold = 0;  // after the gain, at or beyond the clip threshold
    std::size_t automation_points = 0;
    unsigned oversample = 1;
    std::optional<Loudness> input_loudness;  // none when not measured
    std::optional<Loudness> output_loudness;
    // Samples that are NaN or infinite; the peaks and the threshold count are of the finite ones.
    std::uint64_t input_nonfinite = 0;
    std::uint64_t output_nonfinite = 0;
    // Rendered, but not as a clean file would be: each one line, after the
    // file's name on standard error: the input's, or for those about the
    // written file (its true peak, its other names) the output's. JSON gives
    // them in one list, the input's first.
    std::vector<std::string> warnings;
    std::vector<std::string> output_warnings;
    std::optional<TargetReport> target;  // with --target-lufs
    std::optional<CeilingReport> ceiling;  // with --true-peak-max

    [[nodiscard]] double threshold_share() const noexcept;
};

// Indented lines under "INPUT -> OUTPUT".
[[nodiscard]] std::string report_text(const FileReport& report);
[[nodiscard]] nlohmann::ordered_json report_json(const FileReport& report);
// The object for a file that failed: input, output and the error line.
[[nodiscard]] nlohmann::ordered_json failure_json(const std::filesystem::path& input,
                                                  const std::filesystem::path& output, const std::string& error);

// One object as one line of text. Bytes of file names that are not UTF-8
// become U+FFFD: JSON holds only Unicode text; such a name is then also given
// exactly, in Base64 (json_names.h).
[[nodiscard]] std::string json_line(const nlohmann::ordered_json& object);

// The line naming a true-peak ceiling's Clip Amount and the true peak reached.
[[nodiscard]] std::string ceiling_text(const CeilingReport& ceiling);

// The warning for an output whose true peak is above full scale.
[[nodiscard]] std::string true_peak_warning(double true_peak_dbtp);

// 20·log10 of a linear peak; -infinity for silence.
[[nodiscard]] double to_dbfs(double peak) noexcept;

// A figure as the text report writes it ("-3.06", "-inf").
[[nodiscard]] std::string decimal_text(double value, int decimals);
// A value a person gave, as they would write it: its shortest form ("-70", "-14.5").
[[nodiscard]] std::string number_text(double value);
// The text report's loudness line for "in" or "out".
[[nodiscard]] std::string loudness_line(const char* which, const Loudness& loudness);
// The line naming a loudness target's chosen Gain and the loudness it reached.
[[nodiscard]] std::string target_text(const TargetReport& target);
