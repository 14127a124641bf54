// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Which kernel table runs: chosen once, when the module loads, by the CPU's
// features (simd/simd_level.h).
#include "lib/clip_kernels.h"

#include <atomic>

namespace {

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

const ClipKernels& clip_kernels() noexcept {
    // Null only for code that runs before this file's initialisation.
    const ClipKernels* table = active_table.load(std::memory_order_relaxed);
    return table ? *table : baseline_clip_kernels();
}

void use_simd_level(SimdLevel level) noexcept { active_table.store(&table_for(level), std::memory_order_relaxed); }
