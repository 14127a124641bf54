// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The two kinds of failure the program tells apart by exit status: a usage
// error (bad option, option value, state or automation file: nothing is
// rendered, status 2) and a failed file (that file is skipped, status 1).
// Each message is one line that names the file and the cause.
#pragma once

#include <stdexcept>
#include <string>

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
