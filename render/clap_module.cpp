// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "clap_module.h"

#include "render_error.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Loads a CLAP module, picks the plug-in in it by name and keeps the entry and descriptor for as
// long as the object lives. The constructor goes through load, entry check, init, factory and
// descriptor in that order, and each failure undoes the steps before it and throws FileError. The
// destructor undoes a finished construction with deinit, then dlclose. find_installed is a
// separate static search that only returns a path and loads nothing.
constexpr char MODULE_FILE[] = "tarnwick.clap";
constexpr char PLUGIN_NAME[] = "tarnwick";

}  // namespace

ClapModule::ClapModule(const std::filesystem::path& path) : path_(path) {
    const auto fail = [&](const std::string& cause) { return FileError(path_.string() + ": " + cause); };
    // RTLD_NODELETE: the module stays mapped until the process ends. It
    // carries its own C++ runtime, whose allocations (the exception pool)
    // would otherwise be left unreachable, and so count as leaks, by the
    // unload; a program that ends right after gains nothing from unloading.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* error = dlerror();
        throw fail(std::string("cannot load the plug-in: ") + (error ? error : "unknown error"));
    }
    entry_ = static_cast<const clap_plugin_entry*>(dlsym(handle_, "clap_entry"));
    if (!entry_ || !entry_->init || !entry_->get_factory || !clap_version_is_compatible(entry_->clap_version)) {
        // The destructor does not run for a constructor that throws, so each failing branch from
        // here on closes the handle itself.
        dlclose(handle_);
        throw fail("not a CLAP plug-in (no usable clap_entry)");
    }
    // A false return means nothing was initialised, so this branch closes the module without
    // deinit.
    if (!entry_->init(path_.c_str())) {
        dlclose(handle_);
        throw fail("the plug-in refused to initialise");
    }
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // A missing factory counts as zero plug-ins and so ends in the "holds no plug-in" error below.
    const std::uint32_t count = factory_ && factory_->get_plugin_count ? factory_->get_plugin_count(factory_) : 0;
    for (std::uint32_t i = 0; i < count && !descriptor_; ++i) {
        const clap_plugin_descriptor* d = factory_->get_plugin_descriptor(factory_, i);
        if (d && d->id && d->name && std::strcmp(d->name, PLUGIN_NAME) == 0) descriptor_ = d;
    }
    if (!descriptor_) {
        // From here init has succeeded, so deinit is due, and it must come before dlclose.
        if (entry_->deinit) entry_->deinit();
        dlclose(handle_);
        throw fail("holds no plug-in named tarnwick");
    }
}

ClapModule::~ClapModule() {
    if (entry_->deinit) entry_->deinit();
    dlclose(handle_);
}

std::optional<std::filesystem::path> ClapModule::find_installed() {
    std::vector<std::filesystem::path> folders;
    if (const char* clap_path = std::getenv("CLAP_PATH")) {
        std::string_view rest(clap_path);
        // Splits at colons and skips empty parts: "/a::/b" gives /a and /b. Without a colon left,
        // the rest is the last folder.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            if (!folder.empty()) folders.emplace_back(folder);
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::filesystem::path(home) / ".clap");
    folders.emplace_back("/usr/lib/clap");
    // The first match wins, so CLAP_PATH comes before ~/.clap, and that before /usr/lib/clap.
    for (const auto& folder : folders) {
        std::error_code error;
        const auto candidate = folder / MODULE_FILE;
        // With the error_code form, a folder that is missing or cannot be read is passed over
        // instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}
