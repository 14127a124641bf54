// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's face, Ubuntu Light (TrueType), compiled into the module at build
// time so the editor reads no file. Immutable; any thread may read it.
#pragma once

#include <cstddef>

extern const unsigned char UBUNTU_LIGHT_TTF[];
extern const std::size_t UBUNTU_LIGHT_TTF_SIZE;
