// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Keeps a module loaded, as a running host keeps its plug-ins, until a
// release file appears (at most a minute):
//   hold_module MODULE RELEASE_FILE
// prints "loaded" once it holds the module; exits 1 when it cannot load it.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_module MODULE RELEASE_FILE\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (!module) {
        std::fprintf(stderr, "hold_module: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("loaded\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 50) {
        Sleep(50);
    }
    FreeLibrary(module);
    return 0;
}
