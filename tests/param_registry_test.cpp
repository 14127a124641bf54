// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Host IDs are permanent: projects and automation saved by hosts name them.
#include "host/param_registry.h"

#include <gtest/gtest.h>

namespace {

// Checks that ParamRegistry holds exactly three parameters at fixed indices with fixed IDs, and
// that an entry is the same object however it is reached: at() by index, or find() by host ID,
// string ID or parameter reference. Misses give nullptr: index 3 is one past the end, and "Gain"
// fails because string lookup is case-sensitive.
TEST(ParamRegistry, HostIdsAndIndicesAreFixed) {
    ClipperParams params;
    const ParamRegistry registry(params);
    struct Expected {
        const char* id;
        std::uint32_t host_id;
        FloatParameter* param;
    };
    // Row order is the index order the loop checks, so swapping two rows fails.
    const Expected expected[] = {{"gain", 3165055u, &params.gain},
                                 {"clip_amount", 858542119u, &params.clip_amount},
                                 {"softness", 1319065985u, &params.softness}};
    ASSERT_EQ(registry.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* entry = registry.at(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->string_id, expected[i].id);
        EXPECT_EQ(entry->host_id, expected[i].host_id);
        EXPECT_EQ(entry->param, expected[i].param);
        EXPECT_EQ(registry.find(expected[i].host_id), entry);
        EXPECT_EQ(registry.find(std::string_view(expected[i].id)), entry);
        EXPECT_EQ(registry.find(*expected[i].param), entry);
    }
    EXPECT_EQ(registry.at(3), nullptr);
    EXPECT_EQ(registry.find(0u), nullptr);
    EXPECT_EQ(registry.find(std::string_view("Gain")), nullptr);
    EXPECT_EQ(host_param_id(""), 0u);
}

}  // namespace
