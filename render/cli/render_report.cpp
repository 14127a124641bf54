// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/render_report.h"

#include "cli/json_names.h"
#include "cli/terminal_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Turns the figures of one FileReport into the two forms users see, a text block through
// report_text and a JSON object through report_json. Text figures pass through fixed, which rounds
// to a set number of decimals; levels in JSON pass through number, directly or by way of rounded
// and float_number, so that a short decimal is written and infinity becomes null. Both forms draw
// on the same to_dbfs and threshold_share, so they agree. report_json builds the object, and
// json_line is the separate last step that writes it as one line. The functions keep no state
// between calls.
std::string fixed(double value, int decimals) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    // A negative value that rounds to zero is zero.
    const std::string text = buffer;
    return text.find_first_not_of("-0.") == std::string::npos && text.front() == '-' ? text.substr(1) : text;
}

// A level above zero with its sign, as "+1.88".
std::string signed_fixed(double value, int decimals) {
    // The sign is read from the rounded text, not the value: -0.001 at two decimals is "0.00"
    // there and so becomes "+0.00".
    const std::string text = fixed(value, decimals);
    return text.front() == '-' ? text : "+" + text;
}

// A number as JSON writes it in its shortest form that reads back the same:
// an integral value as an integer (0, never -0.0), others through `text`, the
// shortest decimal that names the intended value ("3.7274"); JSON has no
// infinity, so a silent file's peak is null.
nlohmann::ordered_json number(double value, const std::string& text) {
    if (!std::isfinite(value)) return nullptr;
    // Below 2 to the power 53 each whole double converts exactly and well within int64_t; a cast
    // out of range would be undefined. Larger whole values go through the text.
    if (value == std::trunc(value) && std::fabs(value) < 0x1p53) return static_cast<std::int64_t>(value);
    return std::strtod(text.c_str(), nullptr);
}

nlohmann::ordered_json number(double value) { return number(value, number_text(value)); }

// A value the plug-in holds as a 32-bit float, in that float's shortest form.
nlohmann::ordered_json float_number(double value) {
    char buffer[64];
    // The cast back to float is what shortens the text: the float nearest 3.7274 reads about
    // 3.72740006 as a double, while to_chars for the float gives "3.7274".
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(value)).ptr;
    return number(value, std::string(buffer, end));
}

// Rounds in decimal by printing and reading back, so -3.0649 at two decimals becomes -3.06. An
// infinite value survives the trip as infinity and ends as null, and "-0.00" ends as 0.
nlohmann::ordered_json rounded(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    return number(std::strtod(buffer, nullptr), buffer);
}

std::string loudness_text(const char* which, const Loudness& l) {
    return std::string("  loudness ") + which + " " + fixed(l.integrated_lufs, 1) + " LUFS, range " +
           (l.range_lu ? fixed(*l.range_lu, 1) + " LU" : std::string("n/a")) + ", true peak " +
           fixed(l.true_peak_dbtp, 2) + " dBTP\n";
}

nlohmann::ordered_json loudness_json(const Loudness& l) {
    // nlohmann makes an object of this list, not an array, because every element is a pair that
    // starts with a string; the other lists of this shape rely on it too.
    return {
        {"integrated_lufs", rounded(l.integrated_lufs, 2)},
        {"range_lu", l.range_lu ? rounded(*l.range_lu, 2) : nlohmann::ordered_json(nullptr)},
        {"true_peak_dbtp", rounded(l.true_peak_dbtp, 2)},
    };
}

std::vector<std::string> all_warnings(const FileReport& r) {
    std::vector<std::string> all = r.warnings;
    all.insert(all.end(), r.output_warnings.begin(), r.output_warnings.end());
    return all;
}

// The target is written as given, unrounded, while the chosen gain and the reached loudness are
// search results, rounded to 4 and 2 decimals.
nlohmann::ordered_json target_json(const TargetReport& t) {
    return {
        {"target_lufs", number(t.target_lufs)},
        {"gain_db", rounded(t.gain_db, 4)},
        {"reached_lufs", rounded(t.reached_lufs, 2)},
        {"passes", t.passes},
    };
}

nlohmann::ordered_json ceiling_json(const CeilingReport& c) {
    return {
        {"max_dbtp", number(c.max_dbtp)},
        {"method", c.method},
        {"clip_amount_db", rounded(c.clip_db, 4)},
        {"reached_dbtp", rounded(c.reached_dbtp, 2)},
        {"passes", c.passes},
        {"writes", c.writes},
    };
}

}  // namespace

// For 3 passes and 2 writes the line ends "(3 passes, 2 writes)"; a single write is left out.
std::string ceiling_text(const CeilingReport& c) {
    std::string text = "  ceiling " + fixed(c.max_dbtp, 1) + " dBTP: " + c.method + ", Clip Amount " +
                       fixed(c.clip_db, 2) + " dB, reached " + fixed(c.reached_dbtp, 2) + " dBTP (" +
                       std::to_string(c.passes) + (c.passes == 1 ? " pass" : " passes");
    if (c.writes > 1) text += ", " + std::to_string(c.writes) + " writes";
    return text + ")\n";
}

std::string target_text(const TargetReport& t) {
    return "  target " + fixed(t.target_lufs, 1) + " LUFS: Gain " + (t.gain_db >= 0.0 ? "+" : "") +
           fixed(t.gain_db, 2) + " dB, reached " + fixed(t.reached_lufs, 2) + " LUFS (" + std::to_string(t.passes) +
           (t.passes == 1 ? " pass" : " passes") + ")\n";
}

std::string true_peak_warning(double true_peak_dbtp) {
    return "inter-sample peaks above 0 dBTP (" + signed_fixed(true_peak_dbtp, 2) +
           " dBTP): lossy encoders and converters will clip";
}

double FileReport::threshold_share() const noexcept {
    // Samples count over all channels: 1000 frames of stereo with 50 at the threshold give 50 /
    // 2000 = 0.025, shown as 2.50 %. An empty file gives 0 in place of 0 / 0.
    const double samples = static_cast<double>(frames) * channels;
    return samples > 0 ? static_cast<double>(samples_at_threshold) / samples : 0.0;
}

double to_dbfs(double peak) noexcept {
    // Full scale, 1.0, gives 0 and 0.5 gives about -6.02; zero never reaches log10.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

std::string report_text(const FileReport& r) {
    std::string settings;
    for (const auto& s : r.settings) settings += (settings.empty() ? "" : ", ") + s.name + " " + s.text;
    const char* layout = r.channels == 1 ? "mono" : "stereo";
    std::string text = terminal_text(r.input.string()) + " -> " + terminal_text(r.output.string()) + "\n";
    text += "  " + std::to_string(r.sample_rate) + " Hz " + layout + ", " +
            fixed(static_cast<double>(r.frames) / r.sample_rate, 3) + " s, " + r.input_format + " -> " +
            r.output_format + "\n";
    text += "  " + settings;
    if (r.automation_points > 0)
        text += ", " + std::to_string(r.automation_points) +
                (r.automation_points == 1 ? " automation point" : " automation points");
    if (r.oversample > 1) text += ", oversampled " + std::to_string(r.oversample) + "x";
    text += "\n";
    const std::string out = r.output_measured ? fixed(to_dbfs(r.output_peak), 2) + " dBFS" : "not measured";
    text += "  peak in " + fixed(to_dbfs(r.input_peak), 2) + " dBFS, out " + out + "; " +
            fixed(r.threshold_share() * 100.0, 2) + " % of samples at the threshold\n";
    if (r.input_loudness) text += loudness_text("in", *r.input_loudness);
    // Without an output figure the gap is named only if the input was measured; when neither was,
    // neither line appears.
    if (r.output_loudness)
        text += loudness_text("out", *r.output_loudness);
    else if (r.input_loudness)
        text += "  loudness out not measured\n";
    if (r.target) text += target_text(*r.target);
    if (r.ceiling) text += ceiling_text(*r.ceiling);
    return text;
}

nlohmann::ordered_json report_json(const FileReport& r) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& s : r.settings) {
        settings[s.name] = s.text;
        values[s.name] = float_number(s.value);
    }
    nlohmann::ordered_json json = {
        {"input", r.input.string()},
        {"output", r.output.string()},
        {"sample_rate", r.sample_rate},
        {"channels", r.channels},
        {"frames", r.frames},
        {"input_format", r.input_format},
        {"output_format", r.output_format},
        {"settings", settings},
        {"values", values},
        {"gain_db", float_number(r.gain_db)},
        {"automation_points", r.automation_points},
        {"input_peak_dbfs", rounded(to_dbfs(r.input_peak), 4)},
        {"output_peak_dbfs", r.output_measured ? rounded(to_dbfs(r.output_peak), 4) : nullptr},
        {"threshold_share", number(r.threshold_share())},
        {"oversample", r.oversample},
        {"input_nonfinite_samples", r.input_nonfinite},
        {"output_nonfinite_samples", r.output_nonfinite},
        {"warnings", all_warnings(r)},
    };
    if (r.input_loudness) json["input_loudness"] = loudness_json(*r.input_loudness);
    // Three cases for a script: the key is absent when neither side has loudness, null when only
    // the input has, an object when the output has.
    if (r.output_loudness)
        json["output_loudness"] = loudness_json(*r.output_loudness);
    else if (r.input_loudness)
        json["output_loudness"] = nullptr;
    if (r.target) json["target"] = target_json(*r.target);
    if (r.ceiling) json["true_peak_ceiling"] = ceiling_json(*r.ceiling);
    return json;
}

std::string json_line(const nlohmann::ordered_json& object) {
    // with_exact_names must see the object before dump, since the replace handler loses the
    // original bytes of a name. Without that handler dump throws on text that is not UTF-8.
    return with_exact_names(object).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json failure_json(const std::filesystem::path& input, const std::filesystem::path& output,
                                    const std::string& error) {
    return {{"input", input.string()}, {"output", output.string()}, {"error", error}};
}

std::string decimal_text(double value, int decimals) { return fixed(value, decimals); }

std::string number_text(double value) {
    char buffer[64];
    // to_chars writes no terminator, so the string is built from its two ends. 64 bytes hold the
    // shortest form of any double.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

std::string loudness_line(const char* which, const Loudness& loudness) { return loudness_text(which, loudness); }
