// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/clap_module.h"

#include "platform/dynamic_library.h"
#include "render_error.h"

#include <cstring>
#include <string>

namespace {

// Brings the plug-in binary into the process and takes it out again. The constructor works in a
// fixed order: open the library, find and check its entry, initialise it, then look through its
// factory for the descriptor with the expected name. An object that exists therefore has a usable
// factory and descriptor, and both stay valid only as long as it lives.
constexpr char MODULE_FILE[] = "tarnwick.clap";
constexpr char PLUGIN_NAME[] = "tarnwick";

}  // namespace

// A constructor that throws does not get its destructor run, so each failure below undoes exactly
// the steps taken so far.
ClapModule::ClapModule(const std::filesystem::path& path) : path_(path) {
    const auto fail = [&](const std::string& cause) { return FileError(path_.string() + ": " + cause); };
    std::string error;
    handle_ = platform::open_library(path_, error);
    if (!handle_) throw fail("cannot load the plug-in: " + error);
    entry_ = static_cast<const clap_plugin_entry*>(platform::library_symbol(handle_, "clap_entry"));
    if (!entry_ || !entry_->init || !entry_->get_factory || !clap_version_is_compatible(entry_->clap_version)) {
        platform::close_library(handle_);
        throw fail("not a CLAP plug-in (no usable clap_entry)");
    }
    if (!entry_->init(path_.string().c_str())) {
        // After a refused init there is nothing to deinit, so only the library is closed.
        platform::close_library(handle_);
        throw fail("the plug-in refused to initialise");
    }
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // A missing factory counts as zero plug-ins and so ends in the same error as a name not found.
    const std::uint32_t count = factory_ && factory_->get_plugin_count ? factory_->get_plugin_count(factory_) : 0;
    for (std::uint32_t i = 0; i < count && !descriptor_; ++i) {
        const clap_plugin_descriptor* d = factory_->get_plugin_descriptor(factory_, i);
        if (d && d->id && d->name && std::strcmp(d->name, PLUGIN_NAME) == 0) descriptor_ = d;
    }
    if (!descriptor_) {
        if (entry_->deinit) entry_->deinit();
        platform::close_library(handle_);
        throw fail("holds no plug-in named tarnwick");
    }
}

ClapModule::~ClapModule() {
    // deinit is code inside the library, so it has to run before the library is closed.
    if (entry_->deinit) entry_->deinit();
    platform::close_library(handle_);
}

std::optional<std::filesystem::path> ClapModule::find_installed() {
    for (const auto& folder : platform::clap_folders()) {
        std::error_code error;
        const auto candidate = folder / MODULE_FILE;
        // With the error_code overload a folder that is missing or cannot be read gives false
        // instead of throwing, and the next one is tried.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}
