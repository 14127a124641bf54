/*
 * Formats a finished FileReport as indented text or as a JSON object, and a failure as a smaller
 * object. Both forms convert the stored linear peaks with to_dbfs, which gives -infinity for
 * silence. The text path prints that through fixed, while the JSON path sends values through
 * rounded and then finite_or_null.
 */
#include "render_report.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string fixed(double value, int decimals) {
    // C lets printf spell infinity as "inf" or "infinity", so the text is chosen here and stays
    // the same on every system.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    return buffer;
}

// JSON has no infinity: a silent file's peak is null.
nlohmann::ordered_json finite_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// Divided by the whole number of steps per unit, so the result is the double
// nearest the decimal (multiplying by the step would print -12.290000000000001).
double rounded(double value, double step) {
    // With step 0.01, -12.294 becomes -1229.4, rounds to -1229, and divided by 100 gives -12.29.
    // Infinity passes through unchanged for finite_or_null to turn into null.
    return std::isfinite(value) ? std::round(value / step) / std::round(1.0 / step) : value;
}

std::string loudness_text(const char* which, const Loudness& l) {
    return std::string("  loudness ") + which + " " + fixed(l.integrated_lufs, 1) + " LUFS, range " +
           (l.range_lu ? fixed(*l.range_lu, 1) + " LU" : std::string("n/a")) + ", true peak " +
           fixed(l.true_peak_dbtp, 2) + " dBTP\n";
}

nlohmann::ordered_json loudness_json(const Loudness& l) {
    return {
        {"integrated_lufs", finite_or_null(rounded(l.integrated_lufs, 0.01))},
        {"range_lu", l.range_lu ? finite_or_null(rounded(*l.range_lu, 0.01)) : nlohmann::ordered_json(nullptr)},
        {"true_peak_dbtp", finite_or_null(rounded(l.true_peak_dbtp, 0.01))},
    };
}

}  // namespace

double FileReport::threshold_share() const noexcept {
    // Frames are multiplied by channels because the count is per sample: 48000 stereo frames are
    // 96000 samples, so 960 at the threshold give 0.01. An empty file gives 0 rather than dividing
    // by zero.
    const double samples = static_cast<double>(frames) * channels;
    return samples > 0 ? static_cast<double>(samples_at_threshold) / samples : 0.0;
}

double to_dbfs(double peak) noexcept {
    // The test also sends NaN to -infinity, since NaN > 0 is false. A peak of 0.5 gives about
    // -6.02.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

std::string report_text(const FileReport& r) {
    std::string settings;
    for (const auto& [name, text] : r.settings) settings += (settings.empty() ? "" : ", ") + name + " " + text;
    const char* layout = r.channels == 1 ? "mono" : "stereo";
    std::string text = r.input.string() + " -> " + r.output.string() + "\n";
    // The duration is worked out in floating point: 72000 frames at 48000 Hz print as 1.500 s.
    text += "  " + std::to_string(r.sample_rate) + " Hz " + layout + ", " +
            fixed(static_cast<double>(r.frames) / r.sample_rate, 3) + " s, " + r.input_format + " -> " +
            r.output_format + "\n";
    text += "  " + settings;
    if (r.automation_points > 0) text += ", " + std::to_string(r.automation_points) + " automation points";
    if (r.oversample > 1) text += ", oversampled " + std::to_string(r.oversample) + "x";
    text += "\n";
    text += "  peak in " + fixed(to_dbfs(r.input_peak), 2) + " dBFS, out " + fixed(to_dbfs(r.output_peak), 2) +
            " dBFS; " + fixed(r.threshold_share() * 100.0, 2) + " % of samples at the threshold\n";
    if (r.input_loudness) text += loudness_text("in", *r.input_loudness);
    if (r.output_loudness) text += loudness_text("out", *r.output_loudness);
    return text;
}

nlohmann::ordered_json report_json(const FileReport& r) {
    // Made an object explicitly, because a default-constructed value is null and a report without
    // settings would print null instead of {}.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const auto& [name, text] : r.settings) settings[name] = text;
    // ordered_json keeps insertion order, so the order written here is the order of the keys in
    // the output.
    nlohmann::ordered_json json = {
        {"input", r.input.string()},
        {"output", r.output.string()},
        {"sample_rate", r.sample_rate},
        {"channels", r.channels},
        {"frames", r.frames},
        {"input_format", r.input_format},
        {"output_format", r.output_format},
        {"settings", settings},
        {"gain_db", r.gain_db},
        {"automation_points", r.automation_points},
        {"input_peak_dbfs", finite_or_null(rounded(to_dbfs(r.input_peak), 0.0001))},
        {"output_peak_dbfs", finite_or_null(rounded(to_dbfs(r.output_peak), 0.0001))},
        {"threshold_share", r.threshold_share()},
        {"oversample", r.oversample},
    };
    // Unmeasured loudness leaves the key out altogether; a null inside the object means a value
    // that was measured but has no finite number.
    if (r.input_loudness) json["input_loudness"] = loudness_json(*r.input_loudness);
    if (r.output_loudness) json["output_loudness"] = loudness_json(*r.output_loudness);
    return json;
}

nlohmann::ordered_json failure_json(const std::filesystem::path& input, const std::filesystem::path& output,
                                    const std::string& error) {
    return {{"input", input.string()}, {"output", output.string()}, {"error", error}};
}
