// Audio files through libsndfile: a reader of float frames and a writer that
// takes float frames and stores them in the file's sample format (integer
// PCM through PcmQuantizer, float as it is, coded formats by libsndfile).
#pragma once

#include "encoder_quality.h"
#include "pcm_quantizer.h"

#include <sndfile.h>

#include <filesystem>
#include <optional>
#include <vector>

class SoundFileReader {
public:
    // Throws FileError naming the path: missing, unreadable or not audio.
    explicit SoundFileReader(const std::filesystem::path& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    [[nodiscard]] const SF_INFO& info() const noexcept { return info_; }
    // Up to `frames` interleaved frames; fewer only at the end. Throws FileError.
    std::size_t read(float* interleaved, std::size_t frames);

private:
    std::filesystem::path path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

class SoundFileWriter {
public:
    // Writes to an open descriptor (left open); `path` names it in messages.
    SoundFileWriter(int fd, const std::filesystem::path& path, int format, int sample_rate, int channels);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Before the first write; throws FileError naming the file if libsndfile refuses.
    void set_encoder(const std::vector<EncoderCommand>& commands);
    // Throws FileError when the file takes fewer frames.
    void write(const float* interleaved, std::size_t frames);
    // Completes the file; throws FileError if that fails.
    void close();

private:
    std::filesystem::path path_;
    int channels_;
    SNDFILE* file_ = nullptr;
    std::optional<PcmQuantizer> quantizer_;
    std::vector<int> integers_;
};
