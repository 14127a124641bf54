// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Walks a setup program through its pages as a person pressing Next does,
// saving a picture of each page once it is ready (its Next button enabled):
//   installer_pages OUT_DIR SETUP [ARGS...]
// writes OUT_DIR/NN-title.png for each page and exits with the setup
// program's exit code; 90 when a page does not come or the setup window
// never shows, 91 on a usage or picture error.
#include "uncompressed_png.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int NEXT_BUTTON = 1;
constexpr int HEADER_TITLE = 1037;   // Modern UI's header text
constexpr int WELCOME_TITLE = 1201;  // its welcome and finish pages' title
constexpr DWORD PAGE_TIMEOUT_MS = 60000;

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (pid == search->pid && IsWindowVisible(window) && std::string(name) == "#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND setup_window(DWORD pid) {
    Search search{pid, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string text_of(HWND control) {
    if (!control || !IsWindowVisible(control)) return "";
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

// "Choose Components" -> "choose-components".
std::string file_name_of(std::string title) {
    std::string name;
    for (char c : title) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.substr(0, 40);
}

bool save_picture(HWND window, const std::string& path) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC source = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        rgb[i * 3] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4];
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return uncompressed_png::write(path, width, height, rgb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: installer_pages OUT_DIR SETUP [ARGS...]\n");
        return 91;
    }
    const std::string out = argv[1];
    std::string command = std::string("\"") + argv[2] + "\"";
    for (int i = 3; i < argc; ++i) command += std::string(" ") + argv[i];

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "installer_pages: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 91;
    }
    HWND seen_page = nullptr;
    int pages = 0;
    DWORD waited = 0;
    while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
        waited += 100;
        if (waited > PAGE_TIMEOUT_MS) {
            std::fprintf(stderr, "installer_pages: no new page after page %d for %lu ms\n", pages, PAGE_TIMEOUT_MS);
            TerminateProcess(process.hProcess, 90);
            return 90;
        }
        HWND window = setup_window(process.dwProcessId);
        if (!window) continue;
        HWND page = FindWindowExA(window, nullptr, "#32770", nullptr);
        while (page && !IsWindowVisible(page)) page = FindWindowExA(window, page, "#32770", nullptr);
        HWND next = GetDlgItem(window, NEXT_BUTTON);
        if (!page || page == seen_page || !next || !IsWindowEnabled(next)) continue;
        // Let the page finish painting.
        Sleep(700);
        std::string title = text_of(GetDlgItem(window, HEADER_TITLE));
        if (title.empty()) title = text_of(GetDlgItem(page, WELCOME_TITLE));
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++pages);
        const std::string path = out + "\\" + prefix + file_name_of(title.empty() ? "page" : title) + ".png";
        if (!save_picture(window, path)) {
            std::fprintf(stderr, "installer_pages: cannot write %s\n", path.c_str());
            TerminateProcess(process.hProcess, 91);
            return 91;
        }
        std::printf("page %d: %s\n", pages, title.c_str());
        std::fflush(stdout);
        seen_page = page;
        waited = 0;
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(NEXT_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(next));
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
