// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Fuzz target: the renderer's automation file (CSV lines
// seconds,parameter,value), read against the built plug-in module as
// tarnwick-render reads it. No text may crash the parser or throw anything
// but its one-line usage error; what it accepts is sorted by time, with
// times finite and not negative, and normalised values of the plug-in's own
// parameters.
//
// Threading: single-threaded, as libFuzzer calls it.
#include "engine/automation_file.h"
#include "engine/clap_module.h"
#include "engine/plugin_instance.h"
#include "render_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

const PluginInstance& plugin() {
    static const ClapModule module(TARNWICK_MODULE_PATH);
    static const PluginInstance instance(module);
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<AutomationPoint> points;
    try {
        points = parse_automation(text, "fuzz.csv", plugin());
    } catch (const UsageError& e) {
        if (std::string(e.what()).rfind("fuzz.csv:", 0) != 0) std::abort();
        return 0;
    }
    const auto& params = plugin().params();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const AutomationPoint& p = points[i];
        if (!std::isfinite(p.seconds) || p.seconds < 0.0) std::abort();
        if (i > 0 && points[i - 1].seconds > p.seconds) std::abort();
        if (!(p.change.value >= 0.0 && p.change.value <= 1.0)) std::abort();
        if (std::none_of(params.begin(), params.end(), [&](const ParamInfo& info) { return info.id == p.change.id; }))
            std::abort();
    }
    return 0;
}
