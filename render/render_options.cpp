/*
 * Turns argv into either a filled CommandLine or the exit status to end with. Options are declared
 * with CLI11 and bound to fields of the result or to locals; parsing fills them, and the steps
 * after it check what CLI11 was not told: that the output folder exists, that no two inputs share
 * an output, and that exactly two files are given when there is no folder. Failures found by CLI11
 * and by those later checks both print one line and yield 2.
 */
#include "render_options.h"

#include "batch_runner.h"
#include "encoder_quality.h"
#include "interrupted_files.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <set>

namespace {

constexpr char PROGRAM[] = "tarnwick-render";

class UsageFormatter : public CLI::Formatter {
public:
    // Replaces the usage line CLI11 would build, because the two ways of calling the program give
    // the same positional arguments different meanings. Both parameters are ignored.
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string("Usage: ") + PROGRAM + " [options] INPUT OUTPUT\n       " + PROGRAM +
               " [options] --output-dir DIR INPUT...\n";
    }
};

std::string one_line(const CLI::App*, const CLI::Error& e) {
    return std::string(PROGRAM) + ": " + e.what() + " (see --help)\n";
}

int usage_error(const std::string& message) {
    std::cerr << PROGRAM << ": " << message << " (see --help)\n";
    // The same status that a failed parse is mapped to, so callers see one code for every usage
    // error.
    return 2;
}

}  // namespace

std::variant<CommandLine, int> parse_command_line(int argc, char** argv) {
    CommandLine line;
    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> output_dir;
    // Kept as text because line.values carries each setting unparsed: "6 dB" goes on with its
    // unit.
    std::string gain, clip, softness;

    CLI::App app("Clips audio files through the tarnwick plug-in: gain, clip amount and softness.", PROGRAM);
    app.formatter(std::make_shared<UsageFormatter>());
    app.failure_message(one_line);
    app.set_version_flag("--version", std::string(PROGRAM) + " " + TARNWICK_VERSION);
    app.get_formatter()->column_width(28);

    // required() rejects an empty list during the parse. How many files are acceptable depends on
    // --output-dir and is checked afterwards.
    app.add_option("files", files, "INPUT OUTPUT, or with --output-dir the inputs")->required()->type_name("");
    app.add_option("-o,--output-dir", output_dir, "write each INPUT under its own name into DIR")->type_name("DIR");
    app.add_option("-g,--gain", gain, "input gain, e.g. \"6 dB\" (-24 to 24; default 0)")->type_name("DB");
    app.add_option("-c,--clip", clip, "clip amount, e.g. -3 (-24 to 0; default 0)")->type_name("DB");
    app.add_option("-s,--softness", softness, "softness, e.g. \"40 %\" (0 to 100; default 50)")->type_name("PERCENT");
    app.add_option("--state", line.state, "a saved state (JSON, as a host saves it), applied before the options")
        ->type_name("FILE");
    app.add_option("--automation", line.automation, "CSV lines seconds,parameter,value applied at their sample")
        ->type_name("FILE");
    app.add_option("--block", line.block, "frames per process call")
        ->type_name("N")
        ->check(CLI::Range(1u, 65536u))
        ->capture_default_str();
    app.add_option("--format", line.format.container, "output container (default: as OUTPUT's extension, else INPUT's)")
        ->type_name("NAME")
        ->check(CLI::IsMember(container_names()));
    app.add_option("--bits", line.format.bits, "output samples: 16 and 8 are dithered (default: INPUT's)")
        ->type_name("N")
        ->check(CLI::IsMember(bits_names()));
    app.add_option("--quality", line.quality, encoder_quality_scales())->type_name("Q");
    app.add_option("--oversample", line.oversample,
                   "run the plug-in at N times the file's rate, to keep a hard clip's aliasing out of the audio")
        ->type_name("N")
        ->check(CLI::IsMember({1u, 2u, 4u, 8u, 16u}))
        ->capture_default_str();
    // Set before the parse, so this value stays when -j is absent.
    line.workers = cpu_count();
    app.add_option("-j,--jobs", line.workers, "files rendered at once (default: the number of CPUs)")
        ->type_name("N")
        ->check(CLI::Range(1u, static_cast<unsigned>(interrupted_files::CAPACITY)));
    // Measuring costs several times the render itself (see README), so it is asked for.
    app.add_flag("--loudness", line.loudness,
                 "measure integrated loudness, loudness range and true peak of input and output (EBU R128)");
    app.add_flag("--json", line.json, "print one JSON object per file instead of the text report");
    app.add_flag("-q,--quiet", line.quiet, "print no report and no progress (errors still)");
    app.add_option("--plugin", line.plugin, "the tarnwick.clap to use (default: CLAP_PATH, ~/.clap, /usr/lib/clap)")
        ->type_name("PATH");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here as exceptions; exit() prints their text and
        // returns 0. CLI11 has a separate nonzero code for each kind of error, and all of them
        // become 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    // Only options that were really given are added, so an absent one does not override a value
    // from --state. The order is gain, clip, softness, whatever the order on the command line.
    if (app.count("--gain") > 0) line.values.emplace_back("Gain", gain);
    if (app.count("--clip") > 0) line.values.emplace_back("Clip Amount", clip);
    if (app.count("--softness") > 0) line.values.emplace_back("Softness", softness);

    if (output_dir) {
        std::error_code error;
        // The error_code overload returns false instead of throwing, so a missing folder and one
        // that cannot be examined end in the same message.
        if (!std::filesystem::is_directory(*output_dir, error))
            return usage_error(output_dir->string() + ": no such folder (--output-dir)");
        // Inputs keep only their file name, so a/x.wav and b/x.wav would both become DIR/x.wav.
        // The set catches the second one before any job is returned.
        std::set<std::filesystem::path> outputs;
        for (const auto& input : files) {
            const auto output = *output_dir / input.filename();
            if (!outputs.insert(output).second)
                return usage_error(output.string() + ": two inputs would be written there");
            line.jobs.push_back({input, output});
        }
    } else {
        if (files.size() != 2) return usage_error("expected INPUT OUTPUT, or --output-dir DIR with one or more inputs");
        line.jobs.push_back({files[0], files[1]});
    }
    return line;
}
