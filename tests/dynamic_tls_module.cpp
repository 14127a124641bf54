// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A module with a 48-byte thread_local block, as the plug-in module's own
// (the C++ runtime's exception and call_once state, the logger's thread id),
// for dynamic_tls_leak_check_test.
#include <cstdint>

namespace {
thread_local std::uintptr_t block[6];
}

extern "C" __attribute__((visibility("default"))) void* dynamic_tls_block() {
    block[0] = 1;
    return block;
}
