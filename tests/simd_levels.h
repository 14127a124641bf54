// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Runs a test once per kernel level: each test switches the table in use to
// its level (skipping a level this CPU lacks) and back to the best after.
//   class MyTest : public SimdLevelTest {};
//   INSTANTIATE_TEST_SUITE_P(Levels, MyTest, SIMD_LEVELS, simd_level_test_name);
#pragma once

#include "lib/clip_kernels.h"

#include <gtest/gtest.h>

#include <string>

inline std::string level_name(SimdLevel level) { return level == SimdLevel::Avx2Fma ? "avx2_fma" : "baseline"; }

inline std::string simd_level_test_name(const ::testing::TestParamInfo<SimdLevel>& info) {
    return level_name(info.param);
}

inline const auto SIMD_LEVELS = ::testing::Values(SimdLevel::Baseline, SimdLevel::Avx2Fma);

class SimdLevelTest : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (GetParam() == SimdLevel::Avx2Fma && best_simd_level() != SimdLevel::Avx2Fma)
            GTEST_SKIP() << "this CPU lacks AVX2+FMA";
        use_simd_level(GetParam());
    }
    void TearDown() override { use_simd_level(best_simd_level()); }
};
