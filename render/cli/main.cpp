// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// tarnwick-render: clips audio files through the installed tarnwick plug-in,
// driving it as a CLAP host does. Exit status: 0 when every file rendered,
// 1 when any file failed (the others still render), 2 for a usage error
// (nothing rendered).
#include "audio_io/encoder_quality.h"
#include "audio_io/interrupted_files.h"
#include "audio_io/output_file.h"
#include "cli/analysis.h"
#include "cli/batch_runner.h"
#include "cli/progress_bar.h"
#include "cli/render_options.h"
#include "engine/clap_module.h"
#include "engine/param_text.h"
#include "engine/render_file.h"
#include "engine/state_file.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "render_error.h"

#include <sndfile.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Turns the command line into render settings, runs one job per input on worker threads and prints
// the outcomes in input order. Loading the module and settings_for come first, so that an option
// the plug-in or a format refuses ends the program before any file is rendered. Workers then fill
// one slot per job in shared vectors, and run_batch's delivery step on the main thread reads each
// slot once its job is done. All reports, warnings and error lines are printed from that step,
// which also keeps the counts behind the summary and the exit status.
constexpr char PROGRAM[] = "tarnwick-render";

// An explicit --plugin path that does not exist is a usage error (status 2); finding no installed
// module is a FileError (status 1).
std::filesystem::path module_path(const CommandLine& line) {
    if (line.plugin) {
        std::error_code error;
        if (!std::filesystem::exists(*line.plugin, error))
            throw UsageError(line.plugin->string() + ": no such file (--plugin)");
        // A bare name is a file here, not a library for the loader to search for.
        return line.plugin->has_parent_path() ? *line.plugin : std::filesystem::path(".") / *line.plugin;
    }
    if (auto found = ClapModule::find_installed()) return *found;
    throw FileError(std::string("tarnwick.clap is not in ") + platform::clap_folders_text() +
                    " (install it, or use --plugin)");
}

// A loudness target sets the Gain and a true-peak ceiling the Clip Amount, so the automation may not.
void reject_automation_of(const char* name, const char* option, const std::vector<AutomationPoint>& automation,
                          const PluginInstance& probe, const std::filesystem::path& file) {
    // If the plug-in has no parameter of this name, param is null and no point can clash.
    const ParamInfo* param = probe.find_param(name);
    for (const AutomationPoint& point : automation)
        if (param && point.change.id == param->id)
            throw UsageError(file.string() + ": automates the " + name + ", which " + option + " sets");
}

// Everything the files share, checked once against the plug-in before any
// file is touched, so a bad option or file renders nothing.
RenderSettings settings_for(const CommandLine& line, PluginInstance& probe) {
    RenderSettings settings;
    settings.block = line.block;
    settings.format = line.format;
    settings.quality = line.quality;
    settings.oversample = line.oversample;
    // Both targets are worked out from loudness measurements, so either one turns them on.
    settings.loudness = line.loudness || line.target_lufs.has_value() || line.true_peak_max.has_value();
    settings.target_lufs = line.target_lufs;
    settings.true_peak_max = line.true_peak_max;
    // One progress line per file would tangle when several render at once.
    settings.progress = !line.quiet && std::min<std::size_t>(line.workers, line.jobs.size()) == 1;
    // choose_output_format is called only for what it throws: a 16-bit WAV stands in for the
    // input, the result is dropped, and its FileError becomes a UsageError so that the exit status
    // is 2.
    if (!line.format.container.empty() && !line.format.bits.empty()) {
        try {
            (void)choose_output_format(SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, line.format);
        } catch (const FileError& e) {
            throw UsageError(std::string("--format ") + line.format.container + " --bits " + line.format.bits + ": " +
                             e.what());
        }
    }
    // The same trial for the encoder setting, which depends on the container and so needs --format
    // here.
    if (line.quality && !line.format.container.empty()) {
        try {
            (void)encoder_quality_commands(choose_output_format(SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, line.format),
                                           *line.quality);
        } catch (const FileError& e) {
            throw UsageError(std::string("--format ") + line.format.container + ": " + e.what());
        }
    }
    // An OUTPUT named for a container that cannot hold --bits, or has no
    // encoder setting: known before any input is read.
    for (const RenderJob& job : line.jobs) {
        const std::string named = container_named_by(job.output);
        // With --format the container was tried above; a name that gives no container leaves
        // nothing to try yet.
        if (!line.format.container.empty() || named.empty()) continue;
        try {
            if (!line.format.bits.empty())
                (void)choose_output_format(SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, {named, line.format.bits});
        } catch (const FileError& e) {
            throw UsageError(shown_path(job.output, false) + ": --bits " + line.format.bits + ": " + e.what());
        }
        // A try of its own, so that a refused encoder setting is not reported as a --bits problem.
        // No bit depth is passed, for the same reason.
        try {
            if (line.quality)
                (void)encoder_quality_commands(choose_output_format(SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, {named, {}}),
                                               *line.quality);
        } catch (const FileError& e) {
            throw UsageError(shown_path(job.output, false) + ": " + e.what());
        }
    }
    for (const RenderJob& job : line.jobs) {
        if (!is_stream_target(job.output)) continue;
        // What a stream can carry is known before any input is read.
        try {
            (void)choose_output_format(SF_FORMAT_WAV | SF_FORMAT_PCM_16, job.output, line.format, true);
        } catch (const FileError& e) {
            throw UsageError(shown_path(job.output, false) + ": " + e.what());
        }
    }
    if (line.state) {
        settings.state = read_state_file(*line.state);
        // The probe takes the document first, so a state the plug-in refuses stops the program
        // here and not in each render.
        if (!probe.load_state(settings.state))
            throw UsageError(line.state->string() + ": not a saved state of this plug-in (it refused the document)");
    }
    for (const auto& [name, text] : line.values) {
        // Names are resolved to ids once, here; the values are stored by id.
        const ParamInfo* param = probe.find_param(name);
        if (!param) throw UsageError("the plug-in has no parameter named " + name);
        const ParsedParamText parsed = parse_param_text(probe, *param, text);
        if (!parsed.value) throw UsageError(parsed.error);
        settings.values.push_back({param->id, *parsed.value});
    }
    if (line.automation) settings.automation = read_automation_file(*line.automation, probe);
    // Needs the automation points read just above; without automation there is nothing that could
    // clash.
    if (line.target_lufs && line.automation)
        reject_automation_of("Gain", "--target-lufs", settings.automation, probe, *line.automation);
    if (line.true_peak_max && line.automation)
        reject_automation_of("Clip Amount", "--true-peak-max", settings.automation, probe, *line.automation);
    return settings;
}

// The program's version, and the plug-in module it would load with its own.
int print_version(const CommandLine& line) {
    std::cout << PROGRAM << ' ' << TARNWICK_VERSION << '\n';
    // A module that cannot be found or loaded is part of the answer, not a failure, so the status
    // stays 0.
    try {
        const ClapModule module(module_path(line));
        // ClapModule checks the descriptor's id and name but not its version, which may therefore
        // be null.
        std::cout << "plug-in: " << module.path().string() << " (" << module.descriptor().name << ' '
                  << (module.descriptor().version ? module.descriptor().version : "of unknown version") << ")\n";
    } catch (const std::exception& e) {
        std::cout << "plug-in: none loaded: " << e.what() << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::prepare_console();
    platform::Arguments arguments(argc, argv);
    auto parsed = parse_command_line(arguments.argc(), arguments.argv());
    // An int in the result means the parser has settled the run and gives its exit status.
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    // Refers into parsed, which lives until main returns; the worker lambdas use it too.
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.version) return print_version(line);

    // Declared outside the try block because every render uses the module after the probe is gone.
    std::unique_ptr<ClapModule> module;
    RenderSettings settings;
    try {
        module = std::make_unique<ClapModule>(module_path(line));
        // An instance for checking settings only; it ends with this block, before any render
        // starts.
        PluginInstance probe(*module);
        settings = settings_for(line, probe);
    } catch (const UsageError& e) {
        std::cerr << PROGRAM << ": " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << PROGRAM << ": " << e.what() << '\n';
        return 1;
    }

    OutputFile::remove_on_interrupt();
    // Audio on standard output leaves it to the audio: the report goes to standard error.
    const bool audio_on_stdout = std::any_of(line.jobs.begin(), line.jobs.end(),
                                             [](const RenderJob& job) { return is_standard_output(job.output); });
    std::ostream& report_stream = audio_on_stdout ? std::cerr : std::cout;
    // Each file's report, or its error line; printed in the order of the inputs.
    std::vector<std::optional<FileReport>> reports(line.jobs.size());
    std::vector<std::string> errors(line.jobs.size());
    // Changed only in the delivery step, which runs on this thread, so a plain counter is enough.
    std::size_t failures = 0;
    // char rather than bool: vector<bool> packs its elements into shared words, and two workers
    // setting neighbouring flags would race.
    std::vector<char> skipped(line.jobs.size(), 0);  // --no-clobber
    std::size_t skips = 0;
    // The counterpart of settings.progress: on only when more than one file renders at a time, so
    // the two displays do not share the terminal.
    BatchProgress batch_progress(!line.quiet && std::min<std::size_t>(line.workers, line.jobs.size()) > 1,
                                 line.jobs.size());
    // An analysis writes no output files, so there is no batch of them to announce.
    if (!line.analyze) interrupted_files::announce_batch(line.jobs.size());
    const auto render_one = [&](std::size_t i) {
        const auto on_progress = [&batch_progress, i](double done, double total) {
            batch_progress.file_progress(i, done, total);
        };
        // run_batch's tasks must not throw, as an exception leaving a worker thread would end the
        // program. The text is kept for the delivery step instead.
        try {
            // Looked up when a worker takes the job, not at the start of the batch.
            if (line.no_clobber && is_existing_file(line.jobs[i].output)) {
                skipped[i] = 1;
                return;
            }
            if (line.analyze) {
                reports[i] = analyze_file(*module, settings, line.jobs[i].input, on_progress);
                return;
            }
            reports[i] = render_file(*module, settings, line.jobs[i].input, line.jobs[i].output, on_progress);
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    };
    run_batch(
        line.jobs.size(), line.workers,
        [&](std::size_t i) {
            render_one(i);
            // Reached for skipped and failed files too, because render_one catches their
            // exceptions.
            batch_progress.file_finished(i);
        },
        [&](std::size_t i) {
            const RenderJob& job = line.jobs[i];
            // Takes the progress line off the terminal before anything is printed; the next update
            // draws it again.
            batch_progress.clear();
            // Tested first: a skipped job has neither report nor error text and would otherwise be
            // counted as a failure below.
            if (skipped[i]) {
                ++skips;
                const std::string note = "exists; not replaced (--no-clobber)";
                std::cerr << PROGRAM << ": " << shown_path(job.output, false) << ": " << note << '\n';
                if (line.json)
                    report_stream << json_line({{"input", job.input.string()},
                                                {"output", job.output.string()},
                                                {"skipped", note}})
                                  << std::endl;
                return;
            }
            if (reports[i] && line.analyze) {
                // Nothing is written: what the render would give is told of the input.
                for (const auto* list : {&reports[i]->warnings, &reports[i]->output_warnings})
                    for (const std::string& warning : *list)
                        std::cerr << PROGRAM << ": " << shown_path(job.input, true) << ": " << warning << '\n';
                if (line.json)
                    report_stream << json_line(analysis_json(*reports[i])) << std::endl;
                else if (!line.quiet)
                    report_stream << analysis_text(*reports[i]) << std::flush;
                return;
            }
            if (reports[i]) {
                // Warnings go to standard error even with --quiet, which silences only the text
                // report and the summary.
                for (const std::string& warning : reports[i]->warnings)
                    std::cerr << PROGRAM << ": " << shown_path(job.input, true) << ": " << warning << '\n';
                for (const std::string& warning : reports[i]->output_warnings)
                    std::cerr << PROGRAM << ": " << shown_path(job.output, false) << ": " << warning << '\n';
                // JSON lines are written with --quiet as well. std::endl flushes each one, so a
                // program reading the pipe gets it as soon as the file is delivered.
                if (line.json) {
                    report_stream << json_line(report_json(*reports[i])) << std::endl;
                } else if (!line.quiet) {
                    report_stream << report_text(*reports[i]) << std::flush;
                }
                return;
            }
            // Neither skipped nor reported, so the job threw and errors[i] holds its message.
            ++failures;
            std::cerr << PROGRAM << ": " << errors[i] << '\n';
            auto failure = failure_json(job.input, job.output, errors[i]);
            // Matches analysis_json, where the output is null too.
            if (line.analyze) failure["output"] = nullptr;
            if (line.json) report_stream << json_line(failure) << std::endl;
        },
        [&](std::size_t finished) { batch_progress.update(finished); });
    batch_progress.clear();
    const std::size_t total = line.jobs.size();
    // A single file needs no summary, and --quiet drops it unless something failed. With 5 files,
    // 1 failed and 1 skipped, it reads "3 of 5 files rendered, 1 failed, 1 skipped".
    if (total > 1 && (failures > 0 || !line.quiet))
        std::cerr << PROGRAM << ": " << total - failures - skips << " of " << total
                  << (line.analyze ? " files analyzed" : " files rendered")
                  << (failures > 0 ? ", " + std::to_string(failures) + " failed" : std::string())
                  << (skips > 0 ? ", " + std::to_string(skips) + " skipped" : std::string()) << '\n';
    // Skipped files do not count as failures, so a batch of nothing but skips ends with 0.
    return failures > 0 ? 1 : 0;
}
