// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The interpolator for x86-64 CPUs with AVX2 and FMA. This file alone is
// compiled for that instruction set; nothing calls it unless the CPU reports both.
#include "meters/true_peak_kernel_body.h"

const TruePeakKernels& avx2_fma_true_peak_kernels() noexcept {
    static constexpr TruePeakKernels TABLE = true_peak_table<xsimd::fma3<xsimd::avx2>>("avx2+fma");
    return TABLE;
}
