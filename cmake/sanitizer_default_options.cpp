// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// AddressSanitizer's defaults for our programs built with it (tests, the
// renderer, fuzzers); ASAN_OPTIONS still overrides them.
//
// A module loaded with dlopen (ours, Mesa's driver and what it loads) keeps
// its thread_local variables in heap blocks. GCC 12's and LLVM 14's runtimes
// record each block through their __tls_get_addr hook, and take a block that
// starts 16 bytes past a page boundary (one in 64 of the 48-byte blocks) for an
// old glibc's TLS header: the two words before it, the allocator's own chunk
// header, become a wild range that the leak check scans at exit and crashes on
// ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error").
// Without the hook the leak check still sees those blocks and what they point
// to: they are heap blocks the thread's dynamic TLS vector holds.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
