// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/process.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {
namespace {

void (*interrupt_handler)() = nullptr;
bool escapes = false;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            interrupt_handler();
            return TRUE;
        default:
            return FALSE;
    }
}

// cmd leaves wildcards to the program, as a shell on POSIX does not: each
// word of the command line with a * or ? outside quotes, in its last part,
// becomes the names of the files it matches, sorted (itself when none
// does). A quoted wildcard is the character itself.
std::vector<bool> words_with_open_wildcards(const wchar_t* line) {
    std::vector<bool> words;
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return line[at] == L' ' || line[at] == L'\t'; };
    // The program's name: up to the closing quote, or to a blank; no escapes.
    if (line[i] == L'"') {
        for (++i; line[i] && line[i] != L'"'; ++i) {
        }
        if (line[i]) ++i;
    }
    for (; line[i] && !blank(i); ++i) {
    }
    words.push_back(false);
    for (;;) {
        while (line[i] && blank(i)) ++i;
        if (!line[i]) break;
        bool quoted = false;
        bool open = false;
        while (line[i] && (quoted || !blank(i))) {
            std::size_t backslashes = 0;
            for (; line[i] == L'\\'; ++i) ++backslashes;
            if (line[i] != L'"') {
                if (line[i] && (quoted || !blank(i))) {
                    open = open || (!quoted && (line[i] == L'*' || line[i] == L'?'));
                    ++i;
                }
                continue;
            }
            ++i;
            if (backslashes % 2 == 1) continue;  // an escaped quote: the character
            if (quoted && line[i] == L'"') {
                ++i;  // "" inside quotes: a quote character
                continue;
            }
            quoted = !quoted;
        }
        words.push_back(open);
    }
    return words;
}

// `*` any run of characters, `?` any one, case aside, as Windows matches names.
bool matches(std::wstring_view pattern, std::wstring_view name) {
    std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
    const auto same = [](wchar_t a, wchar_t b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && same(pattern[p], name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

std::vector<std::wstring> matching_files(const std::wstring& word) {
    const std::size_t slash = word.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : word.substr(0, slash + 1);
    const std::wstring pattern = word.substr(folder.size());
    if (pattern.find_first_of(L"*?") == std::wstring::npos) return {};
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW(word.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {};
    do {
        const std::wstring_view name = entry.cFileName;
        // FindFirstFile also matches the short 8.3 names; only the names shown count.
        if (name != L"." && name != L".." && matches(pattern, name)) found.push_back(folder + entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    return found;
}

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

Arguments::Arguments(int, char**) {
    const wchar_t* line = GetCommandLineW();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(line, &count);
    // The words' wildcards outside quotes, read as CommandLineToArgvW splits
    // the line; if the two readings disagree, no word is expanded.
    std::vector<bool> open = words_with_open_wildcards(line);
    if (open.size() != static_cast<std::size_t>(count)) open.assign(static_cast<std::size_t>(count), false);
    for (int i = 0; wide && i < count; ++i) {
        std::vector<std::wstring> matches;
        if (i > 0 && open[static_cast<std::size_t>(i)]) matches = matching_files(wide[i]);
        if (matches.empty()) matches.emplace_back(wide[i]);
        for (const std::wstring& word : matches) words_.push_back(std::filesystem::path(word).string());
    }
    if (wide) LocalFree(wide);
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

void prepare_console() {
    SetConsoleOutputCP(CP_UTF8);
    // Bytes pass as written: audio on standard input and output, and text with "\n" alone.
    for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
    DWORD mode = 0;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(error, &mode))
        escapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                  SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool standard_input_is_terminal() { return is_console(STD_INPUT_HANDLE); }
bool standard_output_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }
bool standard_error_is_terminal() { return is_console(STD_ERROR_HANDLE); }
bool console_takes_escapes() { return escapes; }

void write_error_now(const char* text) noexcept {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

unsigned usable_cpus() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++count;
    // A mask covers one processor group; on larger machines every active CPU counts.
    if (GetActiveProcessorGroupCount() > 1) count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return std::max(1u, count);
}

void on_interrupt(void (*handler)()) noexcept {
    interrupt_handler = handler;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_interrupted() noexcept {
    // 0xC000013A, STATUS_CONTROL_C_EXIT: what Windows reports for a program Ctrl-C ended.
    ExitProcess(0xC000013A);
}

void remove_file_now(const char* path) noexcept {
    wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096) > 0) DeleteFileW(wide);
}

void pause_a_moment() noexcept { Sleep(1); }

InterruptsToMainThread::InterruptsToMainThread() : saved_{} {}
InterruptsToMainThread::~InterruptsToMainThread() = default;

}  // namespace platform
