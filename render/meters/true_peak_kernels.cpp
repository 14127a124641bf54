// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Which interpolator runs: the level the clip kernels found this CPU runs.
#include "meters/true_peak_kernels.h"

const TruePeakKernels& true_peak_kernels([[maybe_unused]] SimdLevel level) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    if (level == SimdLevel::Avx2Fma && best_simd_level() == SimdLevel::Avx2Fma) return avx2_fma_true_peak_kernels();
#endif
    return baseline_true_peak_kernels();
}
