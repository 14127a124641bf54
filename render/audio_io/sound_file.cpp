// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/sound_file.h"

#include "audio_io/fd_write.h"
#include "audio_io/flac_stream.h"
#include "audio_io/output_file.h"
#include "audio_io/output_format.h"
#include "platform/files.h"
#include "platform/text.h"
#include "render_error.h"

#include <algorithm>
#include <bit>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// An input as a file libsndfile can seek in: a regular file as it is, a
// pipe, FIFO or device copied to an unnamed temporary file first. libsndfile
// reads FLAC and CAF from a pipe wrongly or not at all, and a pipe gives no
// length to check a cut-short input against. Takes `fd` over.
int seekable_fd(int fd, const std::string& shown) {
    if (platform::is_regular_file(fd)) return fd;
    const int copy = platform::create_anonymous_temporary();
    if (copy < 0) {
        const std::string cause = platform::last_error_text();
        platform::close_file(fd);
        throw FileError(shown + ": cannot create a temporary file: " + cause);
    }
    std::vector<char> buffer(1 << 16);
    bool failed = false;
    for (std::int64_t got; !failed && (got = platform::read_some(fd, buffer.data(), buffer.size())) != 0;)
        failed = got < 0 || !write_all(copy, buffer.data(), static_cast<std::size_t>(got));
    const std::string cause = platform::last_error_text();
    platform::close_file(fd);
    if (failed) {
        platform::close_file(copy);
        throw FileError(shown + ": cannot keep it in a temporary file: " + cause);
    }
    platform::rewind(copy);
    return copy;
}

std::uint32_t little_endian(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

std::uint32_t big_endian(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// The frame count a WAV or AIFF header declares, or 0 when it declares none
// (open sizes) or the file is neither. libsndfile trims its count to the data
// that is there, so a cut-short file is seen only here. A WAV that came
// through a pipe was written without seeking back, so a size near 2 GiB is
// the writer's placeholder (sox's), not a length.
std::uint64_t header_frames(int fd, bool streamed) {
    unsigned char head[12];
    if (platform::read_at(fd, head, sizeof(head), 0) != static_cast<std::int64_t>(sizeof(head))) return 0;
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) return 0;
    std::uint32_t block_align = 0;
    std::int64_t offset = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8 + 16];
        if (platform::read_at(fd, chunk, sizeof(chunk), offset) < 8) return 0;
        const std::uint32_t size = wav ? little_endian(chunk + 4, 4) : big_endian(chunk + 4, 4);
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0) return big_endian(chunk + 10, 4);
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0) {
            // Only formats whose blocks are single frames: PCM, float, A-law, mu-law, extensible.
            const std::uint32_t tag = little_endian(chunk + 8, 2);
            if (tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE)
                block_align = little_endian(chunk + 20, 2);
        }
        if (wav && std::memcmp(chunk, "data", 4) == 0) {
            const bool open_size = size == 0xFFFFFFFFu || (streamed && size >= 0x7FFF0000u);
            return block_align > 0 && !open_size ? size / block_align : 0;
        }
        offset += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return 0;
}

}  // namespace

SoundFileReader::SoundFileReader(const std::filesystem::path& path) : shown_(shown_path(path, true)) {
    int fd = -1;
    if (is_standard_stream(path)) {
        fd = platform::duplicate_standard_input();
    } else {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (error) throw FileError(shown_ + ": " + error.message());
        if (std::filesystem::is_directory(status)) throw FileError(shown_ + ": is a folder, not an audio file");
        fd = platform::open_for_reading(path);
    }
    if (fd < 0) throw FileError(shown_ + ": " + platform::last_error_text());
    const bool streamed = !platform::is_regular_file(fd);
    fd = seekable_fd(fd, shown_);
    declared_frames_ = header_frames(fd, streamed);
    file_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);
    if (!file_) throw FileError(shown_ + ": not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")");
    declared_frames_ = std::max<std::uint64_t>(declared_frames_, static_cast<std::uint64_t>(info_.frames));
}

SoundFileReader::~SoundFileReader() { sf_close(file_); }

std::vector<std::pair<int, std::string>> SoundFileReader::tags() const {
    std::vector<std::pair<int, std::string>> found;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string(file_, kind); text && *text) found.emplace_back(kind, text);
    return found;
}

std::size_t SoundFileReader::read(float* interleaved, std::size_t frames) {
    if (!error_.empty()) return 0;
    const sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(frames));
    if (got < 0 || (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR))
        error_ = sf_strerror(file_);
    return static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
}
namespace {

void put_le(std::string& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i, value >>= 8) bytes += static_cast<char>(value & 0xFF);
}

// The WAV header of a stream: libsndfile writes WAV only where it can seek
// back to fill in the sizes, so a stream's header is written here, with the
// sizes of `frames` when known and small enough, else left open
// (0xFFFFFFFF): readers then take the data to the end of the stream.
std::string stream_wav_header(int format, int sample_rate, int channels, std::uint64_t frames) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    const bool is_float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    const int bytes_per_sample = stream_sample_bytes(format);
    const auto block_align = static_cast<std::uint64_t>(bytes_per_sample * channels);
    const std::uint64_t header_rest = is_float ? 48 : 36;  // after "RIFF" and its size
    const std::uint64_t data = frames * block_align;
    const bool known = frames > 0 && frames <= 0xFFFFFFFFu && data + header_rest <= 0xFFFFFFFFu;
    std::string bytes = "RIFF";
    put_le(bytes, known ? data + header_rest : 0xFFFFFFFFu, 4);
    bytes += "WAVEfmt ";
    put_le(bytes, 16, 4);
    put_le(bytes, is_float ? 3 : 1, 2);  // IEEE float or integer PCM
    put_le(bytes, static_cast<std::uint64_t>(channels), 2);
    put_le(bytes, static_cast<std::uint64_t>(sample_rate), 4);
    put_le(bytes, static_cast<std::uint64_t>(sample_rate) * block_align, 4);
    put_le(bytes, block_align, 2);
    put_le(bytes, static_cast<std::uint64_t>(bytes_per_sample) * 8, 2);
    if (is_float) {
        bytes += "fact";
        put_le(bytes, 4, 4);
        put_le(bytes, known ? frames : 0xFFFFFFFFu, 4);
    }
    bytes += "data";
    put_le(bytes, known ? data : 0xFFFFFFFFu, 4);
    return bytes;
}

}  // namespace

SoundFileWriter::SoundFileWriter(int fd, const std::string& shown, int format, int sample_rate, int channels,
                                 bool streaming, std::uint64_t expected_frames)
    : shown_(shown), channels_(channels) {
    if (streaming && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        stream_fd_ = fd;
        stream_format_ = format;
        const std::string header = stream_wav_header(format, sample_rate, channels, expected_frames);
        if (!write_all(fd, header.data(), header.size()))
            throw FileError(shown + ": write error (" + std::strerror(errno) + ")");
        if (const auto bits = integer_pcm_bits(format)) quantizer_.emplace(*bits);
        return;
    }
    SF_INFO info{};
    info.format = format;
    info.samplerate = sample_rate;
    info.channels = channels;
    if (streaming && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        flac_stream_ = std::make_unique<FlacStream>(fd, expected_frames);
        file_ = sf_open_virtual(flac_stream_->io(), SFM_WRITE, &info, flac_stream_.get());
    } else {
        file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    }
    if (!file_)
        throw FileError(shown + ": cannot write " + describe_format(format) + " (" + sf_strerror(nullptr) + ")");
    if (const auto bits = integer_pcm_bits(format)) {
        quantizer_.emplace(*bits);
    } else {
        // Coded formats convert from float inside libsndfile; beyond full scale they clip rather than wrap.
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
}

void SoundFileWriter::set_tags(const std::vector<std::pair<int, std::string>>& tags) {
    if (!file_) return;
    for (const auto& [kind, text] : tags) (void)sf_set_string(file_, kind, text.c_str());
}

SoundFileWriter::~SoundFileWriter() {
    if (file_) sf_close(file_);
}

void SoundFileWriter::set_encoder(const std::vector<EncoderCommand>& commands) {
    // A WAV stream has no encoder setting (--quality is refused for WAV).
    if (!file_) return;
    for (EncoderCommand c : commands) {
        const bool accepted = c.is_double ? sf_command(file_, c.command, &c.amount, sizeof(c.amount)) == SF_TRUE
                                          : sf_command(file_, c.command, &c.value, sizeof(c.value)) == SF_TRUE;
        if (!accepted) throw FileError(shown_ + ": the encoder refused the --quality setting");
    }
}

void SoundFileWriter::write(const float* interleaved, std::size_t frames) {
    const std::size_t samples = frames * static_cast<std::size_t>(channels_);
    if (stream_fd_ >= 0) {
        write_stream(interleaved, samples);
        return;
    }
    sf_count_t written = 0;
    if (quantizer_) {
        integers_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) integers_[i] = (*quantizer_)(interleaved[i]);
        written = sf_writef_int(file_, integers_.data(), static_cast<sf_count_t>(frames));
    } else {
        written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames));
    }
    if (written != static_cast<sf_count_t>(frames))
        throw FileError(shown_ + ": write error (" + sf_strerror(file_) + ")");
}

// Little-endian samples as WAV holds them: integer PCM from the quantizer's
// left-justified values (8-bit unsigned), float as it is.
void SoundFileWriter::write_stream(const float* interleaved, std::size_t samples) {
    const int bytes = stream_sample_bytes(stream_format_);
    stream_bytes_.resize(samples * static_cast<std::size_t>(bytes));
    char* out = stream_bytes_.data();
    const auto put = [&out, bytes](std::uint64_t value) {
        for (int b = 0; b < bytes; ++b, value >>= 8) *out++ = static_cast<char>(value & 0xFF);
    };
    for (std::size_t i = 0; i < samples; ++i) {
        if (quantizer_) {
            const auto value = static_cast<std::uint32_t>((*quantizer_)(interleaved[i]));
            put(bytes == 1 ? (value >> 24) ^ 0x80u : value >> (32 - 8 * bytes));
        } else if (bytes == 4) {
            put(std::bit_cast<std::uint32_t>(interleaved[i]));
        } else {
            put(std::bit_cast<std::uint64_t>(static_cast<double>(interleaved[i])));
        }
    }
    if (!write_all(stream_fd_, stream_bytes_.data(), stream_bytes_.size()))
        throw FileError(shown_ + ": write error (" + std::strerror(errno) + ")");
}

void SoundFileWriter::close() {
    if (stream_fd_ >= 0) {
        stream_fd_ = -1;
        return;
    }
    SNDFILE* file = file_;
    file_ = nullptr;
    sf_write_sync(file);
    const int error = sf_error(file);
    if (sf_close(file) != 0 || error != SF_ERR_NO_ERROR)
        throw FileError(shown_ + ": write error (" + sf_error_number(error) + ")");
}
