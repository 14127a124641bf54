// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Loads a plug-in module as hosts do: dlopen on Linux, LoadLibrary on Windows.
// The Linux tests keep modules loaded until the process ends: unloading would
// take the module's static C++ runtime, and with it reachable allocations,
// away, which the leak checker reports.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Null on failure, with the loader's reason in `error`.
inline void* load_module(const char* path, std::string& error) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) error = "LoadLibrary failed with error " + std::to_string(GetLastError()) + ": " + path;
    return reinterpret_cast<void*>(module);
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) error = dlerror();
    return module;
#endif
}

inline void* module_symbol(void* module, const char* name) {
    if (module == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

#if defined(_WIN32)
// Windows hosts unload plug-ins after a scan and load them again later.
inline bool unload_module(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) != 0; }
#endif
