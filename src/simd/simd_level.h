// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The instruction sets the vector kernels are compiled for, and which of them
// this CPU runs. The one place that reads the CPU's features; the clipper's
// kernels and the renderer's meters both choose their tables from it.
#pragma once

enum class SimdLevel { Baseline, Avx2Fma };

// Whether this CPU (and its OS, which must save the wider registers) runs `level`.
[[nodiscard]] bool cpu_runs(SimdLevel level) noexcept;

// The best level this CPU runs.
[[nodiscard]] SimdLevel best_simd_level() noexcept;
