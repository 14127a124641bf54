// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The interpolator for the instruction set every CPU of the target
// architecture has: SSE2 on x86-64 (NEON on ARM64).
#include "meters/true_peak_kernel_body.h"

const TruePeakKernels& baseline_true_peak_kernels() noexcept {
    static constexpr TruePeakKernels TABLE = true_peak_table<xsimd::default_arch>(xsimd::default_arch::name());
    return TABLE;
}
