// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "program_run.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// Runs a program through CreateProcessW with its standard streams redirected: input from a file or
// NUL, output through a pipe, errors into a file. The words are turned from UTF-8 into UTF-16 and
// quoted into one command line, since Windows passes a single string. The output is read to its
// end before the wait, so a full pipe cannot stall the program.
std::wstring wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).native();
}

// Quoted so that CommandLineToArgvW (and the C runtime) give the word back.
std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote. There they are doubled and one more
        // escapes the quote: one backslash and a quote become three backslashes and a quote.
        // Before other characters they stay as they are.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    // The closing quote follows, so trailing backslashes are doubled to keep it from being
    // escaped.
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable, without which the child could not use it.
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& words, const std::filesystem::path& folder,
                       const std::string& input, const std::filesystem::path& error_file) {
    std::wstring command;
    for (const auto& word : words) {
        if (!command.empty()) command += L' ';
        command += quoted(wide(word));
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    if (!CreatePipe(&out_read, &out_write, &attributes, 0)) throw std::runtime_error("CreatePipe failed");
    // The reading end stays with this process; the child needs the writing end alone.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    const HANDLE in = input.empty() ? inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING)
                                    : inheritable(folder / wide(input), GENERIC_READ, OPEN_EXISTING);
    const HANDLE err = inheritable(error_file, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out_write;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process);
    // The child has its own copies now. While this process held the writing end open, ReadFile
    // below would never see the end of the output.
    CloseHandle(out_write);
    CloseHandle(in);
    CloseHandle(err);
    // Status stays -1 when the program could not be started.
    ProgramRun result{-1, {}, {}};
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(out_read, buffer, sizeof(buffer), &got, nullptr) && got > 0) result.out.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out_read);
    std::ifstream err_text(error_file, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err_text), std::istreambuf_iterator<char>());
    return result;
}

std::filesystem::path make_test_folder(const std::string& stem) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto folder = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random()));
        // create_directory() gives false for a folder that exists already, so a name in use leads
        // to another try.
        if (std::filesystem::create_directory(folder)) return folder;
    }
    throw std::runtime_error("cannot create a test folder");
}
