// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Audio files through libsndfile: a reader of float frames and a writer that
// takes float frames and stores them in the file's sample format (integer
// PCM through PcmQuantizer, float as it is, coded formats by libsndfile).
#pragma once

#include "audio_io/encoder_quality.h"
#include "audio_io/flac_stream.h"
#include "audio_io/pcm_quantizer.h"

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SoundFileReader {
public:
    // Throws FileError naming the path: missing, unreadable or not audio.
    // "-" reads standard input; a pipe, FIFO or device is read in full first.
    explicit SoundFileReader(const std::filesystem::path& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    [[nodiscard]] const SF_INFO& info() const noexcept { return info_; }
    // The frames the file says it holds, where it says so more than
    // info().frames (for a file cut short: libsndfile counts what is there).
    [[nodiscard]] std::uint64_t declared_frames() const noexcept { return declared_frames_; }
    // Up to `frames` interleaved frames; fewer only at the end, which a read
    // error also makes (as a cut-short FLAC file does): error() says so.
    std::size_t read(float* interleaved, std::size_t frames);
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    // The file's tags (title, artist, album, date, comment, ...) as
    // libsndfile's SF_STR_* kinds and their texts.
    [[nodiscard]] std::vector<std::pair<int, std::string>> tags() const;

private:
    std::string shown_;
    SF_INFO info_{};
    std::uint64_t declared_frames_ = 0;
    std::string error_;
    SNDFILE* file_ = nullptr;
};

class SoundFileWriter {
public:
    // Writes to an open descriptor (left open); `shown` names it in messages.
    // A stream is written in order without seeking (the format must be one
    // can_stream() accepts); a WAV stream's header, and a FLAC stream's,
    // gives `expected_frames` when known (non-zero), else open sizes.
    SoundFileWriter(int fd, const std::string& shown, int format, int sample_rate, int channels, bool streaming,
                    std::uint64_t expected_frames = 0);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Before the first write; throws FileError naming the file if libsndfile refuses.
    void set_encoder(const std::vector<EncoderCommand>& commands);
    // Before the first write: the tags the container can hold are kept, the
    // others dropped (a WAV stream holds none).
    void set_tags(const std::vector<std::pair<int, std::string>>& tags);
    // Throws FileError when the file takes fewer frames.
    void write(const float* interleaved, std::size_t frames);
    // Completes the file; throws FileError if that fails.
    void close();

private:
    void write_stream(const float* interleaved, std::size_t samples);

    std::string shown_;
    int channels_;
    SNDFILE* file_ = nullptr;
    int stream_fd_ = -1;  // a WAV stream, written here rather than by libsndfile
    int stream_format_ = 0;
    std::vector<char> stream_bytes_;
    std::optional<PcmQuantizer> quantizer_;
    std::vector<int> integers_;
    std::unique_ptr<FlacStream> flac_stream_;  // a FLAC stream, written through libsndfile's virtual I/O
};
