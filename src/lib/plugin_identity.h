// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// What hosts see of the plug-in before and around processing: names, version,
// IDs, and the one audio layout. Both plug-in standards read these.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view PLUGIN_NAME = "tarnwick";
inline constexpr std::string_view PLUGIN_VENDOR = "Vontair";
// The build's project version (CMakeLists.txt), the only place it is written.
inline constexpr std::string_view PLUGIN_VERSION = TARNWICK_VERSION;
inline constexpr std::string_view PLUGIN_DESCRIPTION = "A clipper: adjustable gain, clip amount, and softness.";
inline constexpr std::string_view PLUGIN_URL = "https://vontair.com";
inline constexpr std::string_view PLUGIN_EMAIL = "info@vontair.com";
inline constexpr std::string_view CLAP_PLUGIN_ID = "com.tarnwick.tarnwick";
// LV2 names the plug-in and its editor by URI, under the vendor's address.
// Permanent: hosts save sessions against them. The bundle's TTL files repeat them.
inline constexpr std::string_view LV2_PLUGIN_URI = "https://vontair.com/plugins/tarnwick";
inline constexpr std::string_view LV2_EDITOR_URI = "https://vontair.com/plugins/tarnwick#ui";

// The single layout: one stereo input, one stereo output.
inline constexpr std::string_view LAYOUT_NAME = "Stereo";
inline constexpr std::string_view INPUT_PORT_NAME = "Input";
inline constexpr std::string_view OUTPUT_PORT_NAME = "Output";
inline constexpr std::uint32_t LAYOUT_CHANNELS = 2;
