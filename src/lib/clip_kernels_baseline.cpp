// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The kernels for the instruction set every CPU of the target architecture
// has: SSE2 on x86-64 (NEON on ARM64).
#include "lib/clip_kernel_body.h"

const ClipKernels& baseline_clip_kernels() noexcept {
    static constexpr ClipKernels TABLE = kernel_table<xsimd::default_arch>(xsimd::default_arch::name());
    return TABLE;
}
