// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace platform {

void* open_library(const std::filesystem::path& path, std::string& error) {
    // RTLD_NODELETE: the module stays mapped until the process ends. It
    // carries its own C++ runtime, whose allocations (the exception pool)
    // would otherwise be left unreachable, and so count as leaks, by the
    // unload; a program that ends right after gains nothing from unloading.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* cause = dlerror();
        error = cause ? cause : "unknown error";
    }
    return library;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

void close_library(void* library) { dlclose(library); }

std::vector<std::filesystem::path> clap_folders() {
    std::vector<std::filesystem::path> folders;
    if (const char* clap_path = std::getenv("CLAP_PATH")) {
        std::string_view rest(clap_path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            if (!folder.empty()) folders.emplace_back(folder);
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::filesystem::path(home) / ".clap");
    folders.emplace_back("/usr/lib/clap");
    return folders;
}

const char* clap_folders_text() { return "CLAP_PATH, ~/.clap or /usr/lib/clap"; }

}  // namespace platform
