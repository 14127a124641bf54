// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The Win32 editor window: a child window of the host's HWND with a WGL
// OpenGL 3.2 core context, a 15 ms SetTimer frame timer, and per-window DPI.
//
// Threading: GUI thread only; the window procedure, its timer and its input
// run on the thread that created the window, through the host's message loop.
#pragma once

#include "editor/editor_window.h"

#include <memory>
#include <string>

[[nodiscard]] std::unique_ptr<EditorWindow> create_win32_window(const WindowRequest& request, std::string& error);
