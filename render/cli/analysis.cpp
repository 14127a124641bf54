// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/analysis.h"

#include "cli/terminal_text.h"
#include "platform/files.h"

// Measures an input by running the ordinary render with its audio discarded, then shows the
// resulting report as text or JSON. analyze_file works on its own copy of the settings, since the
// caller's are shared by all files of a batch, and strips the output side from the report.
// analysis_text and analysis_json then format that report, the latter by trimming the render's own
// JSON.
FileReport analyze_file(const ClapModule& module, const RenderSettings& settings, const std::filesystem::path& input,
                        const RenderProgress& on_progress) {
    RenderSettings measuring = settings;
    // The input's figures do not depend on the plug-in's rate.
    measuring.oversample = 1;
    measuring.progress = false;
    measuring.format = {};
    measuring.quality.reset();
    // The input's figures come from the render's own measurements, taken
    // before the plug-in; the rendered audio goes nowhere.
    FileReport report = render_file(module, measuring, input, platform::DISCARDING_DEVICE, on_progress);
    // These describe the discarding device and the format chosen for it, not a file the user
    // named.
    report.output.clear();
    report.output_format.clear();
    report.output_loudness.reset();
    // The measurement ran at 1; the report carries the setting that was asked for.
    report.oversample = settings.oversample;
    return report;
}

std::string analysis_text(const FileReport& r) {
    std::string settings;
    for (const auto& s : r.settings) settings += (settings.empty() ? "" : ", ") + s.name + " " + s.text;
    std::string text = terminal_text(r.input.string()) + "\n";
    // Frames over sample rate gives the length: 96000 frames at 48000 Hz are 2 s.
    text += "  " + std::to_string(r.sample_rate) + " Hz " + (r.channels == 1 ? "mono" : "stereo") + ", " +
            decimal_text(static_cast<double>(r.frames) / r.sample_rate, 3) + " s, " + r.input_format + "\n";
    text += "  " + settings;
    if (r.automation_points > 0)
        text += ", " + std::to_string(r.automation_points) +
                (r.automation_points == 1 ? " automation point" : " automation points");
    text += "\n  peak " + decimal_text(to_dbfs(r.input_peak), 2) + " dBFS; " +
            decimal_text(r.threshold_share() * 100.0, 2) + " % of samples would reach the threshold\n";
    if (r.input_loudness) text += loudness_line("in", *r.input_loudness);
    if (r.target) text += target_text(*r.target);
    if (r.ceiling) text += ceiling_text(*r.ceiling);
    return text;
}

nlohmann::ordered_json analysis_json(const FileReport& report) {
    nlohmann::ordered_json json = report_json(report);
    // Assigning to an existing key keeps its place in the ordered object, so the field order stays
    // that of a render.
    json["output"] = nullptr;
    for (const char* figure :
         {"output_format", "output_peak_dbfs", "output_nonfinite_samples", "output_loudness", "oversample"})
        json.erase(figure);
    // Erasing a key that is absent does nothing, so figures the report left out need no check.
    return json;
}
