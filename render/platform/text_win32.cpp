// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/text.h"

#include <windows.h>

#include <string_view>

namespace platform {

std::filesystem::path path_from_utf8(const std::string& text) {
    // The char8_t view makes std::filesystem::path decode the bytes as UTF-8, and its explicit
    // size means no terminator is needed.
    return std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

std::string last_error_text() {
    // Read before any other call, since a later one could replace the thread's error code.
    const DWORD code = GetLastError();
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring_view text(message ? message : L"", length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.remove_suffix(1);
    // Copied out while the buffer still exists, because text only views it. A failed lookup leaves
    // text empty, so code 5 would read "system error 5".
    std::string utf8 = text.empty() ? "system error " + std::to_string(code) : std::filesystem::path(text).string();
    if (message) LocalFree(message);
    return utf8;
}

}  // namespace platform
