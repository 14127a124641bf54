// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Setting environment variables from a test, on Linux and on Windows.
#pragma once

#include <cstdlib>

// Sets `name` to `value`, or removes it when `value` is null; true on success.
inline bool set_environment(const char* name, const char* value) {
#if defined(_WIN32)
    return _putenv_s(name, value ? value : "") == 0;  // "" removes it there
#else
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
#endif
}
