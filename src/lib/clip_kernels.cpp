// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Which kernel table runs: the one place that knows the instruction sets and
// reads the CPU's features, once, when the module loads.
#include "lib/clip_kernels.h"

#include <atomic>

namespace {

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

const ClipKernels& table_for([[maybe_unused]] SimdLevel level) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    if (level == SimdLevel::Avx2Fma && cpu_runs(level)) return avx2_fma_clip_kernels();
#endif
    return baseline_clip_kernels();
}

constinit std::atomic<const ClipKernels*> active_table{nullptr};

// Module load: the best table this CPU runs.
[[maybe_unused]] const bool SELECTED = (active_table.store(&table_for(best_simd_level())), true);

}  // namespace

SimdLevel best_simd_level() noexcept { return cpu_runs(SimdLevel::Avx2Fma) ? SimdLevel::Avx2Fma : SimdLevel::Baseline; }

const ClipKernels& clip_kernels() noexcept {
    // Null only for code that runs before this file's initialisation.
    const ClipKernels* table = active_table.load(std::memory_order_relaxed);
    return table ? *table : baseline_clip_kernels();
}

void use_simd_level(SimdLevel level) noexcept { active_table.store(&table_for(level), std::memory_order_relaxed); }
