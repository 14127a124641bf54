// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ClapModule: the plug-in binary, found where CLAP hosts look for it (or at a
// path the user names), loaded and initialised through `clap_entry`, and
// unloaded again when destroyed. Main thread only.
#pragma once

#include "host/clap/abi/entry.h"
#include "host/clap/abi/factory.h"

#include <filesystem>
#include <optional>

class ClapModule {
public:
    // Loads and initialises the binary; throws FileError naming the path.
    explicit ClapModule(const std::filesystem::path& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    // tarnwick.clap in each folder of CLAP_PATH, then in the system's CLAP
    // folders (~/.clap and /usr/lib/clap; on Windows %COMMONPROGRAMFILES%\CLAP
    // and %LOCALAPPDATA%\Programs\Common\CLAP); nothing if none exists.
    [[nodiscard]] static std::optional<std::filesystem::path> find_installed();

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const clap_plugin_factory& factory() const noexcept { return *factory_; }
    // The descriptor of the plug-in named "tarnwick" in the factory.
    [[nodiscard]] const clap_plugin_descriptor& descriptor() const noexcept { return *descriptor_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    const clap_plugin_entry* entry_ = nullptr;
    const clap_plugin_factory* factory_ = nullptr;
    const clap_plugin_descriptor* descriptor_ = nullptr;
};
