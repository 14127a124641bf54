/*
 * Wraps libsndfile handles in a reader and a writer whose failures become FileError messages that
 * start with the path. The writer decides once, from the format, whether samples go through the
 * quantizer or straight to libsndfile as floats. Its calls run in order: construct, set_encoder if
 * needed, write repeatedly, then close once. Without close(), the destructor still closes the file
 * but reports nothing.
 */
#include "sound_file.h"

#include "output_format.h"
#include "render_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

SoundFileReader::SoundFileReader(const std::filesystem::path& path) : path_(path) {
    // These checks come before sf_open so that a missing path, a folder or a denied permission is
    // reported with its own cause; what fails after them is put down to the content.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) throw FileError(path.string() + ": " + error.message());
    if (std::filesystem::is_directory(status)) throw FileError(path.string() + ": is a folder, not an audio file");
    if (access(path.c_str(), R_OK) != 0) throw FileError(path.string() + ": " + std::strerror(errno));
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    // There is no handle to ask, so the null argument fetches the error of the failed open.
    if (!file_)
        throw FileError(path.string() + ": not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")");
}

SoundFileReader::~SoundFileReader() { sf_close(file_); }

std::size_t SoundFileReader::read(float* interleaved, std::size_t frames) {
    const sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(frames));
    // A short count alone is the normal end of the file; it is a failure only when libsndfile has
    // also recorded an error.
    if (got < 0 || (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR))
        throw FileError(path_.string() + ": read error (" + sf_strerror(file_) + ")");
    return static_cast<std::size_t>(got);
}

SoundFileWriter::SoundFileWriter(int fd, const std::filesystem::path& path, int format, int sample_rate, int channels)
    : path_(path), channels_(channels) {
    SF_INFO info{};
    info.format = format;
    info.samplerate = sample_rate;
    info.channels = channels;
    // SF_FALSE keeps sf_close from closing the descriptor, which stays the caller's.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file_)
        throw FileError(path.string() + ": cannot write " + describe_format(format) + " (" + sf_strerror(nullptr) +
                        ")");
    if (const auto bits = integer_pcm_bits(format)) {
        quantizer_.emplace(*bits);
    } else {
        // Coded formats convert from float inside libsndfile; beyond full scale they clip rather than wrap.
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
}

SoundFileWriter::~SoundFileWriter() {
    if (file_) sf_close(file_);
}

void SoundFileWriter::set_encoder(const std::vector<EncoderCommand>& commands) {
    // Taken by value because sf_command wants a non-const pointer. is_double selects the member,
    // and the size passed must match it.
    for (EncoderCommand c : commands) {
        const bool accepted = c.is_double ? sf_command(file_, c.command, &c.amount, sizeof(c.amount)) == SF_TRUE
                                          : sf_command(file_, c.command, &c.value, sizeof(c.value)) == SF_TRUE;
        if (!accepted) throw FileError(path_.string() + ": the encoder refused the --quality setting");
    }
}

void SoundFileWriter::write(const float* interleaved, std::size_t frames) {
    sf_count_t written = 0;
    if (quantizer_) {
        // libsndfile counts frames here but the quantizer works on samples: 512 stereo frames need
        // 1024 integers. The vector is a member, so its storage is reused between calls.
        const std::size_t samples = frames * static_cast<std::size_t>(channels_);
        integers_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) integers_[i] = (*quantizer_)(interleaved[i]);
        written = sf_writef_int(file_, integers_.data(), static_cast<sf_count_t>(frames));
    } else {
        written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames));
    }
    if (written != static_cast<sf_count_t>(frames))
        throw FileError(path_.string() + ": write error (" + sf_strerror(file_) + ")");
}

void SoundFileWriter::close() {
    // Detached first, so that if this throws, the destructor finds null and does not close the
    // handle a second time.
    SNDFILE* file = file_;
    file_ = nullptr;
    sf_write_sync(file);
    // Must be read before sf_close, which frees the handle.
    const int error = sf_error(file);
    if (sf_close(file) != 0 || error != SF_ERR_NO_ERROR)
        throw FileError(path_.string() + ": write error (" + sf_error_number(error) + ")");
}
