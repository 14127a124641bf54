// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The kernels for x86-64 CPUs with AVX2 and FMA. This file alone is compiled
// for that instruction set; nothing calls it unless the CPU reports both.
#include "lib/clip_kernel_body.h"

const ClipKernels& avx2_fma_clip_kernels() noexcept {
    static constexpr ClipKernels TABLE = kernel_table<xsimd::fma3<xsimd::avx2>>("avx2+fma");
    return TABLE;
}
