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

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

Arguments::Arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) words_.push_back(std::filesystem::path(wide[i]).string());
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
