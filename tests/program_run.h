// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Starts a program of this build as a user's shell would, for the end-to-end
// tests: POSIX through /bin/sh, Windows through CreateProcessW with the
// command line quoted as CommandLineToArgvW reads it. Words are UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
    int status;  // exit status; -1 when a signal ended it
    std::string out;
    std::string err;
};

// Runs `words` in `folder`, standard input from `input` (inherited when
// empty), standard output captured, standard error through the file
// `error_file` (read back into `err`).
ProgramRun run_program(const std::vector<std::string>& words, const std::filesystem::path& folder,
                       const std::string& input, const std::filesystem::path& error_file);

// A new empty folder under the system's temporary folder.
std::filesystem::path make_test_folder(const std::string& stem);
