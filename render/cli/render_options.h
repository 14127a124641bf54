// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The command line, parsed with CLI11 from one option table that also writes
// --help:
//   tarnwick-render [options] INPUT OUTPUT
//   tarnwick-render [options] --output-dir DIR INPUT...
//   tarnwick-render [options] --analyze INPUT...
#pragma once

#include "audio_io/output_format.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct RenderJob {
    std::filesystem::path input;
    std::filesystem::path output;
};

struct CommandLine {
    std::vector<RenderJob> jobs;
    // Parameter name as the plug-in has it, and the text the user gave.
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::filesystem::path> state;
    std::optional<std::filesystem::path> automation;
    std::optional<std::filesystem::path> plugin;
    std::uint32_t block = 512;
    OutputFormatRequest format;
    std::optional<double> quality;
    unsigned oversample = 1;
    unsigned workers = 1;  // --jobs: files rendered at once
    bool loudness = false;
    std::optional<double> target_lufs;  // --target-lufs
    std::optional<double> true_peak_max;  // --true-peak-max, dBTP
    bool json = false;
    bool quiet = false;
    bool version = false;     // --version: nothing else is done
    bool analyze = false;     // measure the inputs, write nothing; jobs have no output
    bool no_clobber = false;  // an existing output is skipped
};

// The parsed command line, or the exit status when there is nothing to run:
// 0 after --help, 2 after a usage error (its line on stderr).
[[nodiscard]] std::variant<CommandLine, int> parse_command_line(int argc, char** argv);
