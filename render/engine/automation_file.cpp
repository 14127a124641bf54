// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/automation_file.h"

#include "engine/param_text.h"
#include "render_error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Turns automation text into a list of timed parameter changes. read_automation_file opens the
// file and hands the stream to parse_automation, which cuts each line at its first two commas,
// checks the time, and asks the plug-in to resolve the parameter name and the value. The first bad
// line ends the parse with an exception, so a caller gets the whole list or none of it.
std::string_view trimmed(std::string_view text) {
    // '\r' is in the set so that lines ending in CRLF parse like those ending in LF, as getline
    // removes only the '\n'.
    constexpr std::string_view SPACE = " \t\r";
    const auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

// The number must fill the whole text, so "1.5s" and an empty field are refused. from_chars
// ignores the locale but does accept "inf" and "nan", hence the finite check.
std::optional<double> read_seconds(std::string_view text) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    return seconds;
}

}  // namespace

std::vector<AutomationPoint> read_automation_file(const std::filesystem::path& path, const PluginInstance& plugin) {
    std::ifstream file(path);
    if (!file) throw UsageError(path.string() + ": cannot open: " + std::strerror(errno));
    return parse_automation(file, path.string(), plugin);
}

std::vector<AutomationPoint> parse_automation(std::istream& file, const std::string& file_name,
                                              const PluginInstance& plugin) {
    std::vector<AutomationPoint> points;
    std::string line;
    // The count goes up in the loop header, so lines skipped with continue still count and
    // messages give the true line number.
    for (int number = 1; std::getline(file, line); ++number) {
        const auto fail = [&](const std::string& cause) {
            return UsageError(file_name + ":" + std::to_string(number) + ": " + cause);
        };
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const auto first = text.find(',');
        // Without a first comma, npos is carried over, so one test below covers both missing
        // commas. A third comma stays in the value: "1,Gain,2,5" has the value "2,5".
        const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
        if (second == std::string_view::npos) throw fail("expected seconds,parameter,value");
        const std::string_view time_text = trimmed(text.substr(0, first));
        const std::string_view name = trimmed(text.substr(first + 1, second - first - 1));
        const std::string value_text(trimmed(text.substr(second + 1)));
        // The header is recognised only while no point has been read, so it may follow comments
        // and blank lines; its third column is not looked at.
        if (points.empty() && time_text == "seconds" && name == "parameter") continue;

        const std::optional<double> seconds = read_seconds(time_text);
        if (!seconds) throw fail("\"" + std::string(time_text) + "\" is not a time in seconds (0 or more)");
        const ParamInfo* param = plugin.find_param(name);
        if (!param) {
            std::string known;
            for (const ParamInfo& p : plugin.params()) known += (known.empty() ? "" : ", ") + p.name;
            throw fail("no parameter named \"" + std::string(name) + "\" (known: " + known + ")");
        }
        const ParsedParamText parsed = parse_param_text(plugin, *param, value_text);
        if (!parsed.value) throw fail(parsed.error);
        points.push_back({*seconds, {param->id, *parsed.value}});
    }
    // getline also stops at the normal end of the file; only bad() tells a failed read from that.
    if (file.bad()) throw UsageError(file_name + ": read error");
    // Renders walk the points with one forward index and stop at the first one beyond the block,
    // so a point out of order would hold up those behind it.
    std::stable_sort(points.begin(), points.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.seconds < b.seconds; });
    return points;
}
