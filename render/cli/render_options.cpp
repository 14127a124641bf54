// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/render_options.h"

#include "audio_io/encoder_quality.h"
#include "audio_io/interrupted_files.h"
#include "audio_io/output_file.h"
#include "cli/batch_runner.h"
#include "cli/render_report.h"
#include "cli/terminal_text.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <set>

namespace {

// Turns argv into a CommandLine of settings and render jobs, or into an exit status when there is
// nothing to run. CLI11 checks each option by itself and fills strings and fields;
// parse_command_line then converts names to paths, reads levels through parse_level and checks the
// rules that span several options. Every complaint found after parsing goes through usage_error,
// so it ends in one line on standard error and status 2. Conflicts and colliding outputs are thus
// found before a file is rendered. --version leaves first, then --analyze, so the output rules
// apply only to real renders.
constexpr char PROGRAM[] = "tarnwick-render";

// --help in the program's own words: the usage lines say what the files are,
// so the positional list is left out, and each option shows only the name of
// its value (its description gives range and default).
class UsageFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string("Usage: ") + PROGRAM + " [options] INPUT OUTPUT\n       " + PROGRAM +
               " [options] --output-dir DIR INPUT...\n       " + PROGRAM + " [options] --analyze INPUT...\n" +
               "INPUT or OUTPUT - is standard input or output.\n";
    }
    std::string make_positionals(const CLI::App*) const override { return {}; }
    // CLI11's own version also adds defaults and other notes after the type; here only the type
    // name is returned, with a leading space since it is appended straight to the option's names.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_name().empty() ? std::string() : " " + option->get_type_name();
    }
};

std::string one_line(const CLI::App*, const CLI::Error& e) {
    return std::string(PROGRAM) + ": " + e.what() + " (see --help)\n";
}

// Returns the status, not void, so that parse_command_line can write `return usage_error(...)`:
// the int becomes the variant's second alternative.
int usage_error(const std::string& message) {
    std::cerr << PROGRAM << ": " << message << " (see --help)\n";
    return 2;
}

// Repeats in words the statuses the program ends with; the 2 here must agree with usage_error and
// with the value returned when CLI11's parse fails.
std::string exit_status_text() {
    return "Exit status: 0 when every file rendered (or was skipped), 1 when any failed, 2 for a usage error\n"
           "(nothing is rendered then), 130 after Ctrl-C (the unfinished files removed). A failed file does not\n"
           "stop the others.\n"
           "Standard error: one line per error or warning (\"tarnwick-render: FILE: what happened\"), the\n"
           "progress line on a terminal, \"N of M files rendered\" after a batch and a line when Ctrl-C ends\n"
           "one; the reports too when the audio goes to standard output.";
}

// The extension is the input's own: the container it is in is written.
bool same_extension(const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto lower = [](std::string text) {
        // std::tolower is undefined for a negative int other than EOF, and plain char may be
        // signed, so a byte of a non-ASCII name goes through unsigned char first.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(input.extension().string()) == lower(output.extension().string());
}

std::string container_list() {
    std::string list;
    for (const std::string& name : container_names()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// A level given as a number with its unit or without, the unit in any case and
// spacing: "-14", "-14 LUFS", "-14lufs" for --target-lufs, "-1 dBTP" for
// --true-peak-max. Nothing, and the reason in `error`, for other text or a
// value off the option's range.
struct LevelOption {
    const char* name;
    const char* unit;
    const char* what;  // "a loudness"
    const char* example;
    double min;
    double max;
};

constexpr LevelOption TARGET_LUFS{"--target-lufs", "LUFS", "a loudness", "-14", -70.0, 0.0};
constexpr LevelOption TRUE_PEAK_MAX{"--true-peak-max", "dBTP", "a true peak", "-1", -24.0, 0.0};

// Trims the blanks, lets from_chars read as much as is a number and takes the rest as the unit.
// For " -14 LUFS" the trimmed text is "-14 LUFS", value becomes -14 and the rest, " LUFS", loses
// its blank. On success `error` is left untouched.
std::optional<double> parse_level(const LevelOption& option, const std::string& text, std::string& error) {
    constexpr const char* SPACE = " \t";
    const auto first = text.find_first_not_of(SPACE);
    const std::string trimmed =
        first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(SPACE) - first + 1);
    double value = 0.0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere: "-14,5" reads as
    // -14 with ",5" left over, which is then refused as a unit.
    const auto [end, failure] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    const auto lower = [](std::string word) {
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word;
    };
    // When no number is found, `end` stays at the start and the whole text lands here; the check
    // of `failure` below still refuses it, even for a bare "LUFS".
    std::string unit(end, trimmed.data() + trimmed.size());
    unit.erase(0, unit.find_first_not_of(SPACE));
    if (failure != std::errc() || !(unit.empty() || lower(unit) == lower(option.unit))) {
        error = std::string(option.name) + " \"" + text + "\" is not " + option.what + ": give it in " + option.unit +
                ", e.g. " + option.example + " or \"" + option.example + " " + option.unit + "\"";
        return std::nullopt;
    }
    // Written as a negated test so that NaN, which from_chars accepts as "nan", fails the
    // comparisons and is refused; value < min || value > max would let it through.
    if (!(value >= option.min && value <= option.max)) {
        error = std::string(option.name) + " \"" + text + "\" is out of range: valid values are " +
                number_text(option.min) + " to " + number_text(option.max) + " " + option.unit;
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::variant<CommandLine, int> parse_command_line(int argc, char** argv) {
    CommandLine line;
    // Names as given (UTF-8), made paths once parsed: see platform/text.h.
    std::vector<std::string> file_names;
    std::optional<std::string> output_dir_name, state_name, automation_name, plugin_name;
    // Kept as text and not checked here against the ranges in the help: they are handed on in
    // line.values as the user wrote them.
    std::string gain, clip, softness;

    CLI::App app("Clips audio files through the tarnwick plug-in: gain, clip amount and softness.", PROGRAM);
    app.formatter(std::make_shared<UsageFormatter>());
    app.set_help_flag("-h,--help", "print this help");
    app.failure_message(one_line);
    app.add_flag("--version", line.version, "print the version of this program and of the plug-in it would load");
    app.get_formatter()->column_width(28);

    app.add_option("files", file_names, "INPUT OUTPUT, or with --output-dir the inputs")->type_name("");
    app.add_option("-o,--output-dir", output_dir_name, "write each INPUT under its own name into DIR")
        ->type_name("DIR");
    app.add_option("-g,--gain", gain, "input gain, e.g. \"6 dB\" (-24 to 24; default 0)")->type_name("DB");
    app.add_option("-c,--clip", clip, "clip amount, e.g. -3 (-24 to 0; default 0)")->type_name("DB");
    app.add_option("-s,--softness", softness, "softness, e.g. \"40 %\" (0 to 100; default 50)")->type_name("PERCENT");
    app.add_option("--state", state_name, "a saved state (JSON, as a host saves it), applied before the options")
        ->type_name("FILE");
    app.add_option("--automation", automation_name, "CSV lines seconds,parameter,value applied at their sample")
        ->type_name("FILE");
    // CLI11 appends a check's description to the type name, so the empty description keeps the
    // help at "N"; the check itself still applies. The same is done for the other checked options
    // below.
    app.add_option("--block", line.block, "frames per process call, 1 to 65536 (default 512)")
        ->type_name("N")
        ->check(CLI::Range(1u, 65536u).description(""));
    app.add_option(
           "--format", line.format.container,
           "output container: wav, aiff, flac, ogg, opus or mp3 (default: as OUTPUT's extension, else INPUT's; WAV "
           "to a stream)")
        ->type_name("NAME")
        ->check(CLI::IsMember(container_names()).description(""));
    app.add_option("--bits", line.format.bits,
                   "output samples: 8, 16, 24, 32 or float; 16 and 8 are dithered (default: INPUT's)")
        ->type_name("N")
        ->check(CLI::IsMember(bits_names()).description(""));
    app.add_option("--quality", line.quality, encoder_quality_scales())->type_name("Q");
    app.add_option("--oversample", line.oversample,
                   "run the plug-in at N times the file's rate, to keep a hard clip's aliasing out of the audio: 1, "
                   "2, 4, 8 or 16 (default 1)")
        ->type_name("N")
        ->check(CLI::IsMember({1u, 2u, 4u, 8u, 16u}).description(""));
    // Set before parsing: CLI11 writes the field only when -j is given, so the CPU count stands
    // otherwise, and the range check does not look at it.
    line.workers = cpu_count();
    // The limit follows interrupted_files::CAPACITY, but the 256 in the help is plain text; change
    // them together.
    app.add_option("-j,--jobs", line.workers, "files rendered at once, 1 to 256 (default: the number of CPUs)")
        ->type_name("N")
        ->check(CLI::Range(1u, static_cast<unsigned>(interrupted_files::CAPACITY)).description(""));
    // Measuring costs several times the render itself (see README), so it is asked for.
    app.add_flag("--loudness", line.loudness,
                 "measure integrated loudness, loudness range and true peak of input and output (EBU R128)");
    // Read as text, not as a double, so that parse_level can take a unit and word its own error.
    std::optional<std::string> target_lufs;
    app.add_option("--target-lufs", target_lufs,
                   "find the Gain (instead of --gain) at which the output's integrated loudness is L, e.g. -9, and "
                   "render with it; -70 to 0, implies --loudness")
        ->type_name("L");
    std::optional<std::string> true_peak_max;
    app.add_option("--true-peak-max", true_peak_max,
                   "keep the output's true peak (decoded, for MP3 and Ogg) at or under D dBTP, e.g. -1, by lowering "
                   "the Clip Amount from its setting as far as needed; with --target-lufs both are reached; -24 to "
                   "0, implies --loudness")
        ->type_name("D");
    app.add_flag("--json", line.json, "print one JSON object per file instead of the text report");
    app.add_flag("-q,--quiet", line.quiet, "print no report and no progress (errors still)");
    app.add_option("--plugin", plugin_name,
                   std::string("the tarnwick.clap to use (default: ") + platform::clap_folders_text() + ")")
        ->type_name("PATH");
    app.add_flag("--analyze", line.analyze,
                 "measure each INPUT (peak, loudness with --loudness, the share of samples the settings would take "
                 "to the threshold) and write nothing");
    app.add_flag("-n,--no-clobber", line.no_clobber, "skip an OUTPUT that exists, with a note (as cp -n)");
    // New options belong above this point: the loop that follows visits only those already added.
    // It passes over the positional, whose names must all be kept.
    app.footer(exit_status_text());

    // As in most command-line tools, an option given again overrides the
    // earlier one (an alias or a script's defaults can then be overridden).
    for (CLI::Option* option : app.get_options())
        if (!option->get_positional() && option->get_type_size() > 0)
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives as an exception; app.exit prints the help or the error and returns 0
        // for help. CLI11's various error codes are folded into the one documented status 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    std::vector<std::filesystem::path> files;
    for (const std::string& name : file_names) files.push_back(platform::path_from_utf8(name));
    std::optional<std::filesystem::path> output_dir;
    if (output_dir_name) output_dir = platform::path_from_utf8(*output_dir_name);
    if (state_name) line.state = platform::path_from_utf8(*state_name);
    if (automation_name) line.automation = platform::path_from_utf8(*automation_name);
    if (plugin_name) line.plugin = platform::path_from_utf8(*plugin_name);

    // Leaves after plugin_name has been taken over, since the version shown includes that of the
    // plug-in that would load, but before the file checks, so --version works without INPUT.
    if (line.version) return line;
    std::string level_error;
    // The assignment inside the condition both stores the level and tests it: an empty optional
    // means parse_level refused the text and filled level_error.
    if (target_lufs && !(line.target_lufs = parse_level(TARGET_LUFS, *target_lufs, level_error)))
        return usage_error(level_error);
    if (true_peak_max && !(line.true_peak_max = parse_level(TRUE_PEAK_MAX, *true_peak_max, level_error)))
        return usage_error(level_error);
    if (line.target_lufs && app.count("--gain") > 0)
        return usage_error("--gain and --target-lufs both set the Gain; give one");
    // Only options the user gave are listed. The state is applied before them, so adding a default
    // here would override the value the state holds.
    if (app.count("--gain") > 0) line.values.emplace_back("Gain", gain);
    if (app.count("--clip") > 0) line.values.emplace_back("Clip Amount", clip);
    if (app.count("--softness") > 0) line.values.emplace_back("Softness", softness);

    if (line.analyze) {
        for (const char* option : {"--output-dir", "--format", "--bits", "--quality", "--no-clobber"})
            if (app.count(option) > 0)
                return usage_error(std::string("--analyze writes nothing: ") + option + " does not go with it");
        if (files.empty()) return usage_error("expected one or more inputs after --analyze");
        for (const auto& input : files) {
            if (input == "-" && platform::standard_input_is_terminal())
                return usage_error("standard input is a terminal; pipe audio into it (INPUT -)");
            line.jobs.push_back({input, {}});
        }
        return line;
    }

    // Must come before the jobs are built: filename() of "-" is "-", so the output would be a file
    // of that name in DIR.
    if (output_dir && std::count(files.begin(), files.end(), "-") > 0)
        return usage_error("standard input (-) has no name to write under --output-dir");
    if (output_dir) {
        std::error_code error;
        if (!std::filesystem::exists(*output_dir, error))
            return usage_error(output_dir->string() + ": no such folder (--output-dir)");
        if (!std::filesystem::is_directory(*output_dir, error))
            return usage_error(output_dir->string() + ": not a folder (--output-dir)");
        // Catches inputs from different folders that share a name: a/x.wav and b/x.wav would both
        // be written to DIR/x.wav.
        std::set<std::filesystem::path> outputs;
        for (const auto& input : files) {
            auto output = *output_dir / input.filename();
            // The file is named for what it holds.
            if (!line.format.container.empty()) output.replace_extension(container_extension(line.format.container));
            // Tested after the extension is replaced: with --format, x.wav and x.aiff get the same
            // name although the inputs differ.
            if (!outputs.insert(output).second)
                return usage_error(output.string() + ": two inputs would be written there");
            line.jobs.push_back({input, output});
        }
    } else {
        if (files.size() != 2) return usage_error("expected INPUT OUTPUT, or --output-dir DIR with one or more inputs");
        const std::string named = container_named_by(files[1]);
        if (!line.format.container.empty() && !named.empty() && named != line.format.container)
            return usage_error(files[1].string() + ": its extension names " + named + ", not --format " +
                               line.format.container);
        // Refused only when nothing settles the container: a.wav to b.xyz is, while b.xyz with
        // --format, b without an extension, and a.xyz to b.XYZ go on. The last two take the
        // container of the input.
        if (line.format.container.empty() && named.empty() && files[1].has_extension() &&
            !same_extension(files[0], files[1]) && !is_stream_target(files[1]))
            return usage_error(terminal_text(files[1].string()) +
                               ": its extension names no container that can be written (" + container_list() +
                               "); name one with --format");
        line.jobs.push_back({files[0], files[1]});
    }
    for (const RenderJob& job : line.jobs) {
        if (job.input == "-" && platform::standard_input_is_terminal())
            return usage_error("standard input is a terminal; pipe audio into it (INPUT -)");
        if (job.output == "-" && platform::standard_output_is_terminal())
            return usage_error("standard output is a terminal; pipe it on or redirect it (OUTPUT -)");
    }
    return line;
}
