// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The automation file: CSV lines `seconds,parameter,value`, one change each,
// as a host's automation lane would send them. The parameter is named as the
// plug-in names it ("Clip Amount", also "clip_amount"); the value is read
// with the plug-in's own parser, like the command-line options. Blank lines,
// lines starting with '#' and a header line `seconds,parameter,value` are
// skipped.
#pragma once

#include "engine/plugin_instance.h"

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

struct AutomationPoint {
    double seconds;
    ParamValue change;
};

// Sorted by time; points at the same time keep the file's order. Throws
// UsageError naming the file and line.
[[nodiscard]] std::vector<AutomationPoint> read_automation_file(const std::filesystem::path& path,
                                                                const PluginInstance& plugin);
// The same from a stream of the file's text, named `file_name` in messages.
[[nodiscard]] std::vector<AutomationPoint> parse_automation(std::istream& file, const std::string& file_name,
                                                            const PluginInstance& plugin);
