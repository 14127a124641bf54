// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ParamRegistry: the host-facing identity of each parameter — its 32-bit host
// ID (the same number under CLAP and VST3) and its host index — and lookups
// between IDs, string IDs and parameters. Built once per instance and
// read-only afterwards, so any thread may use it without a lock; lookups are
// allocation-free and safe on the audio thread.
#pragma once

#include "lib/clipper_params.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// h = h·31 + byte over the UTF-8 bytes, top bit cleared. Permanent: hosts save it.
[[nodiscard]] constexpr std::uint32_t host_param_id(std::string_view string_id) noexcept {
    std::uint32_t hash = 0;
    for (const char c : string_id) hash = hash * 31u + static_cast<unsigned char>(c);
    return hash & 0x7fff'ffffu;
}

struct RegisteredParam {
    std::uint32_t host_id;
    std::string_view string_id;
    FloatParameter* param;
    std::string_view group;
};

class ParamRegistry {
public:
    explicit ParamRegistry(ClipperParams& params) noexcept;

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    // By host index; nullptr when out of range.
    [[nodiscard]] const RegisteredParam* at(std::size_t index) const noexcept;
    [[nodiscard]] const RegisteredParam* find(std::uint32_t host_id) const noexcept;
    [[nodiscard]] const RegisteredParam* find(std::string_view string_id) const noexcept;
    [[nodiscard]] const RegisteredParam* find(const FloatParameter& param) const noexcept;

    [[nodiscard]] const std::array<RegisteredParam, PARAM_COUNT>& entries() const noexcept { return entries_; }

private:
    std::array<RegisteredParam, PARAM_COUNT> entries_;
};
