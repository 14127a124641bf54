// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/dynamic_library.h"

#include "platform/text.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

namespace platform {

// Loads a module, looks up names in it and releases it through the Windows loader, and lists the
// folders to search for CLAP. The handle travels as a void*, so callers need no Windows type:
// open_library() yields it, null on failure, and library_symbol() and close_library() cast it back
// to the HMODULE it is.
void* open_library(const std::filesystem::path& path, std::string& error) {
    // The module's own folder is searched for what it loads, not the program's.
    HMODULE library = LoadLibraryExW(std::filesystem::absolute(path).c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Asked straight after the load, before another system call can change the last error.
    if (!library) error = last_error_text();
    return reinterpret_cast<void*>(library);
}

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// CLAP_PATH's folders come first, then the shared one, then the user's; none is checked for
// existence.
std::vector<std::filesystem::path> clap_folders() {
    std::vector<std::filesystem::path> folders;
    if (const wchar_t* clap_path = _wgetenv(L"CLAP_PATH")) {
        std::wstring_view rest(clap_path);
        // Split at semicolons, as a drive letter holds a colon; empty parts are dropped, so
        // `C:\a;;D:\b` gives two folders. The last part has no semicolon: substr(0, npos) takes
        // all of it, and the empty view ends the loop.
        while (!rest.empty()) {
            const auto semicolon = rest.find(L';');
            const std::wstring_view folder = rest.substr(0, semicolon);
            if (!folder.empty()) folders.emplace_back(folder);
            rest = semicolon == std::wstring_view::npos ? std::wstring_view{} : rest.substr(semicolon + 1);
        }
    }
    // An empty value would give the relative path "CLAP", found in whatever folder is current.
    if (const wchar_t* common = _wgetenv(L"COMMONPROGRAMFILES"); common && *common)
        folders.push_back(std::filesystem::path(common) / L"CLAP");
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        folders.push_back(std::filesystem::path(local) / L"Programs" / L"Common" / L"CLAP");
    return folders;
}

const char* clap_folders_text() {
    return "CLAP_PATH, %COMMONPROGRAMFILES%\\CLAP or %LOCALAPPDATA%\\Programs\\Common\\CLAP";
}

}  // namespace platform
