// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The X window tree as the tests look at it: a window's children.
#pragma once

#include <X11/Xlib.h>

#include <vector>

inline std::vector<Window> child_windows(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &count) != 0) {
        result.assign(list, list + count);
        XFree(list);
    }
    return result;
}
