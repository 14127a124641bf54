// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "simd/simd_level.h"

bool cpu_runs(SimdLevel level) noexcept {
    switch (level) {
        case SimdLevel::Baseline:
            return true;
        case SimdLevel::Avx2Fma:
#if defined(__x86_64__) || defined(_M_X64)
            // libgcc's check includes the OS saving the AVX registers.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
            return false;
#endif
    }
    return false;
}

SimdLevel best_simd_level() noexcept { return cpu_runs(SimdLevel::Avx2Fma) ? SimdLevel::Avx2Fma : SimdLevel::Baseline; }
