// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Walks a setup program (or uninstaller) through its pages as a person
// pressing Next does, saving a picture of each page once it is ready (its
// Next button enabled):
//   installer_pages OUT_DIR SETUP [ARGS...]
// writes OUT_DIR/NN-title.png and NN-title.txt (the page's texts) for each
// page, and on a page with a list of components NN-title-K.png for each
// component's description. It checks what a reader sees: a page that says
// "Click X" has its button read X, and each component's description shows
// whole in its box. Exits with the setup program's exit code; 90 when a page
// does not come or the setup window never shows, 91 on a usage or picture
// error, 92 when a check failed (the walk goes on to the end).
#include "uncompressed_png.h"

#include <windows.h>

#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int NEXT_BUTTON = 1;
constexpr int HEADER_TITLE = 1037;      // Modern UI's header text
constexpr int WELCOME_TITLE = 1201;     // its welcome and finish pages' title
constexpr int DESCRIPTION_TEXT = 1043;  // the components page's description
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
    char text[2048] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The visible children of a page of these classes, in order.
struct Children {
    std::vector<std::string> classes;
    std::vector<HWND> found;
};

BOOL CALLBACK collect_child(HWND child, LPARAM data) {
    auto* children = reinterpret_cast<Children*>(data);
    if (!IsWindowVisible(child)) return TRUE;
    for (const auto& name : children->classes) {
        if (class_of(child) == name) children->found.push_back(child);
    }
    return TRUE;
}

std::vector<HWND> children_of(HWND page, std::vector<std::string> classes) {
    Children children{std::move(classes), {}};
    EnumChildWindows(page, collect_child, reinterpret_cast<LPARAM>(&children));
    return children.found;
}

// The texts a reader sees on a page, a line each (the licence's rich text
// aside: it is the licence, not the page's).
std::string page_text(HWND page) {
    std::string text;
    for (HWND child : children_of(page, {"Static", "Button", "Edit"})) {
        std::string line = text_of(child);
        std::erase(line, '\r');
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

// A button's words: "Next >" -> "Next", "I &Agree" -> "I Agree".
std::string button_words(std::string text) {
    std::erase(text, '&');
    if (text.ends_with(" >")) text.resize(text.size() - 2);
    return text;
}

// "" when each "Click X to" on the page names its button, else the fault.
std::string click_fault(const std::string& text, const std::string& button) {
    const std::string click = "Click ";
    for (auto at = text.find(click); at != std::string::npos; at = text.find(click, at + 1)) {
        const auto start = at + click.size();
        const auto end = text.find(" to ", start);
        if (end == std::string::npos) continue;
        const std::string named = text.substr(start, end - start);
        if (named != button) return "the page says \"Click " + named + "\" but its button reads \"" + button + "\"";
    }
    return "";
}

// Whether a static control shows its whole text: the height its lines take
// in its width fits its box. Measured in the setup's dialog font, MS Shell
// Dlg 8 pt (its dialogs say so; another process cannot use its font handle).
bool shows_whole(HWND control) {
    const std::string text = text_of(control);
    RECT box{};
    GetClientRect(control, &box);
    HDC dc = GetDC(control);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
    HGDIOBJ old = SelectObject(dc, font);
    RECT needed{0, 0, box.right, 0};
    DrawTextA(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(control, dc);
    return needed.bottom <= box.bottom && needed.right <= box.right;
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

// On a page with a list of components: selects each in turn, as a person
// going down the list does, and checks that its description shows whole,
// with a picture of each. False when one does not.
bool check_descriptions(HWND window, HWND page, const std::string& base, int page_number) {
    const auto trees = children_of(page, {WC_TREEVIEWA});
    if (trees.empty()) return true;
    HWND tree = trees.front();
    HWND description = GetDlgItem(page, DESCRIPTION_TEXT);
    bool whole = true;
    int item_number = 0;
    // The first is selected already: selecting it again would show nothing new.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, 0);
    auto item = reinterpret_cast<LPARAM>(TreeView_GetRoot(tree));
    for (; item != 0; item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, item);
        Sleep(300);
        const std::string text = text_of(description);
        ++item_number;
        save_picture(window, base + "-" + std::to_string(item_number) + ".png");
        std::printf("  component %d: %s\n", item_number, text.c_str());
        if (text.empty() || !shows_whole(description)) {
            std::printf("FAULT on page %d: component %d's description does not show whole: \"%s\"\n", page_number,
                        item_number, text.c_str());
            whole = false;
        }
    }
    return whole;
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
    int faults = 0;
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
        const std::string base = out + "\\" + prefix + file_name_of(title.empty() ? "page" : title);
        const std::string path = base + ".png";
        if (!save_picture(window, path)) {
            std::fprintf(stderr, "installer_pages: cannot write %s\n", path.c_str());
            TerminateProcess(process.hProcess, 91);
            return 91;
        }
        std::printf("page %d: %s\n", pages, title.c_str());
        const std::string text = page_text(page);
        std::ofstream(base + ".txt", std::ios::binary) << title << "\n" << text;
        const std::string fault = click_fault(text, button_words(text_of(next)));
        if (!fault.empty()) {
            std::printf("FAULT on page %d: %s\n", pages, fault.c_str());
            ++faults;
        }
        if (!check_descriptions(window, page, base, pages)) ++faults;
        std::fflush(stdout);
        seen_page = page;
        waited = 0;
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(NEXT_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(next));
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (faults > 0) {
        std::printf("%d faults on the pages\n", faults);
        return 92;
    }
    return static_cast<int>(code);
}
