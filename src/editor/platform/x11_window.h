// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The X11 editor window: an Xlib child window of the host's window with a GLX
// OpenGL 3.2 core context. Each window opens its own connection to the X
// server, so its events never mix with the host's or another window's.
//
// Threading: GUI thread only. The host drives frames with its timer and calls
// process_events when the connection's file descriptor (event_fd) is readable.
//
// Visibility comes from events on that connection: map and unmap of our window
// and of each ancestor up to the root (re-walked when one is reparented), and
// our window's VisibilityNotify for being fully covered.
#pragma once

#include "editor/editor_window.h"

#include <memory>
#include <string>

[[nodiscard]] std::unique_ptr<EditorWindow> create_x11_window(const WindowRequest& request, std::string& error);
