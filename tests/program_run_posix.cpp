// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Runs a program through the shell that popen() starts and collects its output. The command line
// changes to the folder, then gives each word in single quotes and the redirections, so the input
// and error paths are resolved from that folder if relative. A quote inside a word closes the
// string, adds an escaped quote and opens it again. Standard output is read to its end before
// pclose() gives the status.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& words, const std::filesystem::path& folder,
                       const std::string& input, const std::filesystem::path& error_file) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on `" " + text`.
    std::string command = "cd " + quoted(folder.string()) + " &&";
    for (const auto& word : words) {
        command += ' ';
        command += quoted(word);
    }
    if (!input.empty()) {
        command += " <";
        command += quoted(input);
    }
    command += " 2>";
    command += quoted(error_file.string());
    ProgramRun result{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose(), when the program has ended and its messages are complete.
    std::ifstream err(error_file);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
}

std::filesystem::path make_test_folder(const std::string& stem) {
    // mkdtemp() replaces the six X's in place, so name then holds the folder made.
    std::string name = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot create a folder under " + name);
    return name;
}
