// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// --quality: each coded format takes its encoder's own scale, the others
// refuse it with the reason, and the setting reaches the encoder (a better
// setting makes a larger lossy file, a higher FLAC level a smaller one).
#include "audio_io/encoder_quality.h"
#include "audio_io/sound_file.h"
#include "render_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RefusalCase {
    int format;
    double quality;
    const char* message;
};

TEST(EncoderQuality, RefusesWithTheReason) {
    const RefusalCase cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 5, "--quality: WAV has no encoder quality to set"},
        {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 5, "--quality: AIFF has no encoder quality to set"},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 11, "Ogg Vorbis quality runs from 0 to 10"},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1, "Ogg Vorbis quality runs from 0 to 10"},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 9.5, "MP3 VBR quality (as lame -V, 0 best) runs from 0 to 9"},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 9, "FLAC compression level runs from 0 to 8"},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2.5, "FLAC compression levels are whole numbers"},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, NAN, "FLAC compression level runs from 0 to 8"},
    };
    for (const RefusalCase& c : cases) {
        try {
            (void)encoder_quality_commands(c.format, c.quality);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The size of a few seconds of noise written with the format and quality.
std::uintmax_t encoded_size(int format, double quality) {
    std::string name = (fs::temp_directory_path() / "tarnwick-quality-test-XXXXXX").string();
    const int fd = mkstemp(name.data());
    {
        SoundFileWriter writer(fd, name, format, 44100, 2, false);
        writer.set_encoder(encoder_quality_commands(format, quality));
        std::mt19937 random(1);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        std::vector<float> block(2 * 4096);
        for (int b = 0; b < 30; ++b) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = noise(random) + 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
            writer.write(block.data(), block.size() / 2);
        }
        writer.close();
    }
    close(fd);
    const auto size = fs::file_size(name);
    fs::remove(name);
    return size;
}

struct SizeCase {
    const char* name;
    int format;
    double low, high;  // settings; `high` makes the larger file
};

TEST(EncoderQuality, ReachesTheEncoder) {
    const SizeCase cases[] = {
        {"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 9},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 9, 0},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8, 0},
    };
    for (const SizeCase& c : cases) EXPECT_LT(encoded_size(c.format, c.low), encoded_size(c.format, c.high)) << c.name;
}

}  // namespace
