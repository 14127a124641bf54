// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The output's libsndfile format: container and sample format. Both default
// to the input's; a container named by --format or by the output's file
// extension takes the input's sample format if it can hold it, or else its
// own usual one (24-bit for FLAC, Vorbis for Ogg, float for WAV and AIFF).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct OutputFormatRequest {
    std::string container;  // one of container_names(), or empty
    std::string bits;       // one of bits_names(), or empty
};

[[nodiscard]] const std::vector<std::string>& container_names();
[[nodiscard]] const std::vector<std::string>& bits_names();
// ".flac" for "flac"; empty for a name not in container_names().
[[nodiscard]] std::string container_extension(const std::string& container);
// The container_names() entry the path's extension names, or empty.
[[nodiscard]] std::string container_named_by(const std::filesystem::path& path);

// The SF_FORMAT_* value to write; throws FileError if the container cannot
// hold the requested sample format or libsndfile cannot write it. A stream
// (written in order, never seeking) without a container named is WAV, and
// only formats can_stream() accepts are chosen for it.
[[nodiscard]] int choose_output_format(int input_format, const std::filesystem::path& output,
                                       const OutputFormatRequest& request, bool streaming = false);

// Whether the format can be written without seeking: libsndfile streams
// FLAC, Ogg, MP3, AU and raw; WAV integer PCM and float with open sizes.
[[nodiscard]] bool can_stream(int format);
// Bytes per sample of the WAV forms written to a stream, else 0.
[[nodiscard]] int stream_sample_bytes(int format);

// "WAV 16-bit", "FLAC 24-bit", "Ogg Vorbis", "AIFF 32-bit float".
[[nodiscard]] std::string describe_format(int format);

// The bit depth of an integer PCM format, or nothing for float and coded ones.
[[nodiscard]] std::optional<int> integer_pcm_bits(int format);
