// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/output_format.h"

#include "render_error.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

// Picks the libsndfile format an output is written in and answers questions about such formats.
// choose_output_format settles the container first, from the request, the path's extension or the
// input, and then the sample format, testing candidates with valid() and, for a stream,
// can_stream(). Two constant tables tie request names, SF_FORMAT values and message labels
// together, and the lookups by name, extension and subtype all search them. Nothing here changes
// after it is built, so the functions may be called in any order.
struct Container {
    std::string_view name;
    int major;
    std::string_view label;
    std::array<std::string_view, 2> extensions;
};

constexpr std::array<Container, 5> CONTAINERS{{
    {"wav", SF_FORMAT_WAV, "WAV", {".wav", ".wave"}},
    {"aiff", SF_FORMAT_AIFF, "AIFF", {".aiff", ".aif"}},
    {"flac", SF_FORMAT_FLAC, "FLAC", {".flac", ""}},
    {"ogg", SF_FORMAT_OGG, "Ogg", {".ogg", ".oga"}},
    {"mp3", SF_FORMAT_MPEG, "MP3", {".mp3", ""}},
}};

struct SampleFormat {
    std::string_view bits;
    int subtype;
    std::string_view label;
};

// Searched by bits for a request and by subtype for a label. The request "8" gives the signed
// form, which choose_output_format turns unsigned for WAV; both forms share one label.
constexpr std::array<SampleFormat, 7> SAMPLE_FORMATS{{
    {"8", SF_FORMAT_PCM_S8, "8-bit"},
    {"", SF_FORMAT_PCM_U8, "8-bit"},
    {"16", SF_FORMAT_PCM_16, "16-bit"},
    {"24", SF_FORMAT_PCM_24, "24-bit"},
    {"32", SF_FORMAT_PCM_32, "32-bit"},
    {"float", SF_FORMAT_FLOAT, "32-bit float"},
    {"", SF_FORMAT_DOUBLE, "64-bit float"},
}};

const Container* find_container(std::string_view name) {
    const auto found =
        std::find_if(CONTAINERS.begin(), CONTAINERS.end(), [&](const Container& c) { return c.name == name; });
    return found == CONTAINERS.end() ? nullptr : &*found;
}

const Container* container_for_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Lowering the extension lets "Take.WAV" find WAV; the cast to unsigned char keeps tolower
    // defined for bytes above 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension.empty()) return nullptr;
    for (const Container& c : CONTAINERS)
        if (c.extensions[0] == extension || c.extensions[1] == extension) return &c;
    return nullptr;
}

// Whether libsndfile writes `format` here: sf_format_check accepts pairs it
// then cannot open (MPEG Layer III in WAV), so a file is opened for real on a
// sink that keeps nothing.
bool valid(int format) {
    // The probe is mono at 48000 Hz, so a true result speaks for the format alone, not for the
    // real output's channel count or rate.
    SF_INFO info{};
    info.format = format;
    info.channels = 1;
    info.samplerate = 48000;
    if (sf_format_check(&info) != SF_TRUE) return false;
    struct Sink {
        sf_count_t position = 0, length = 0;
    } sink;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* s) { return static_cast<Sink*>(s)->length; };
    io.seek = [](sf_count_t offset, int whence, void* s) {
        auto& k = *static_cast<Sink*>(s);
        k.position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? k.position + offset : k.length + offset;
        return k.position;
    };
    io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.write = [](const void*, sf_count_t count, void* s) {
        auto& k = *static_cast<Sink*>(s);
        k.position += count;
        // Rewriting a header must not shorten the sink: after 44 bytes, a seek to 0 and 4 more,
        // position is 4 while length stays 44.
        k.length = std::max(k.length, k.position);
        return count;
    };
    io.tell = [](void* s) { return static_cast<Sink*>(s)->position; };
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) return false;
    sf_close(file);
    return true;
}

// The fallback when the input's sample format cannot be kept. For FLAC, 16-bit and signed 8-bit
// input keep their depth and everything else, float included, becomes 24-bit.
int usual_subtype(int major, int input_subtype) {
    switch (major) {
        case SF_FORMAT_FLAC:
            return input_subtype == SF_FORMAT_PCM_16 || input_subtype == SF_FORMAT_PCM_S8 ? input_subtype
                                                                                          : SF_FORMAT_PCM_24;
        case SF_FORMAT_OGG:
            return SF_FORMAT_VORBIS;
        case SF_FORMAT_MPEG:
            return SF_FORMAT_MPEG_LAYER_III;
        default:
            return SF_FORMAT_FLOAT;
    }
}

std::string format_info_name(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || !info.name) return "unknown";
    return info.name;
}

}  // namespace

const std::vector<std::string>& container_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const Container& c : CONTAINERS) result.emplace_back(c.name);
        return result;
    }();
    return names;
}

std::string container_extension(const std::string& container) {
    const Container* found = find_container(container);
    return found ? std::string(found->extensions[0]) : std::string();
}

std::string container_named_by(const std::filesystem::path& path) {
    const Container* found = container_for_extension(path);
    return found ? std::string(found->name) : std::string();
}

// Each entry needs a row in SAMPLE_FORMATS with the same bits, because choose_output_format looks
// the request up there.
const std::vector<std::string>& bits_names() {
    static const std::vector<std::string> names{"8", "16", "24", "32", "float"};
    return names;
}

int choose_output_format(int input_format, const std::filesystem::path& output, const OutputFormatRequest& request,
                         bool streaming) {
    // The masks drop the byte-order bits, so the result carries none and libsndfile uses the
    // container's default order.
    const int input_major = input_format & SF_FORMAT_TYPEMASK;
    const int input_subtype = input_format & SF_FORMAT_SUBMASK;
    // A requested container wins over the extension: "flac" with out.wav gives FLAC. When no table
    // row matches, named is null and the choice falls to the stream or input default.
    const Container* named =
        request.container.empty() ? container_for_extension(output) : find_container(request.container);
    // A stream has no container of its own to keep: WAV, unless named.
    const int major = named ? named->major : streaming ? SF_FORMAT_WAV : input_major;
    const std::string container_label = named ? std::string(named->label) : format_info_name(major);

    int subtype = 0;
    if (!request.bits.empty()) {
        const auto found = std::find_if(SAMPLE_FORMATS.begin(), SAMPLE_FORMATS.end(),
                                        [&](const SampleFormat& s) { return s.bits == request.bits; });
        subtype = found->subtype;
        // 8-bit WAV is unsigned by the container's own rule.
        if (subtype == SF_FORMAT_PCM_S8 && major == SF_FORMAT_WAV) subtype = SF_FORMAT_PCM_U8;
        // A requested depth is never replaced by another: "16" for Ogg ends here with "Ogg cannot
        // hold 16-bit samples".
        if (!valid(major | subtype))
            throw FileError(container_label + " cannot hold " + request.bits + (request.bits == "float" ? "" : "-bit") +
                            " samples");
    } else {
        subtype = input_subtype;
        // 8-bit WAV is unsigned, 8-bit AIFF signed: the same depth either way.
        if (!valid(major | subtype) && (subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8))
            subtype = subtype == SF_FORMAT_PCM_S8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
        // The input's sample format can be lost in two ways: MP3 input to a WAV file becomes float
        // because the pair cannot be opened, and mu-law WAV input to a WAV stream becomes float
        // because stream_sample_bytes gives 0 for it.
        if (!valid(major | subtype) || (streaming && !can_stream(major | subtype)))
            subtype = usual_subtype(major, input_subtype);
    }
    // The usual sample format has been tried by now, so a failure here lies with the library
    // build, such as one without MP3 support.
    if (!valid(major | subtype)) throw FileError("this libsndfile cannot write " + container_label + " files");
    if (streaming && !can_stream(major | subtype))
        throw FileError(container_label + " cannot be written to a stream (it needs to seek back to its header); " +
                        "choose wav, flac, ogg or mp3 with --format");
    return major | subtype;
}

bool can_stream(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
            // SoundFileWriter lays out streamed WAV itself, so only sample formats with a known
            // byte width qualify.
            return stream_sample_bytes(format) > 0;
        case SF_FORMAT_FLAC:
        case SF_FORMAT_OGG:
        case SF_FORMAT_MPEG:
        case SF_FORMAT_AU:
        case SF_FORMAT_RAW:
            return true;
        default:
            return false;
    }
}

// SoundFileWriter uses this width for the header's block size and for packing samples: 24-bit
// stereo gives 3 * 2 = 6 bytes a frame. Signed 8-bit yields 0 because WAV holds 8-bit samples
// unsigned.
int stream_sample_bytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

std::string describe_format(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    const auto container =
        std::find_if(CONTAINERS.begin(), CONTAINERS.end(), [&](const Container& c) { return c.major == major; });
    const std::string container_label =
        container != CONTAINERS.end() ? std::string(container->label) : format_info_name(major);
    const auto sample = std::find_if(SAMPLE_FORMATS.begin(), SAMPLE_FORMATS.end(),
                                     [&](const SampleFormat& s) { return s.subtype == subtype; });
    if (sample != SAMPLE_FORMATS.end()) return container_label + " " + std::string(sample->label);
    if (subtype == SF_FORMAT_VORBIS) return container_label + " Vorbis";
    if (subtype == SF_FORMAT_OPUS) return container_label + " Opus";
    if (major == SF_FORMAT_MPEG) return container_label;
    return container_label + " " + format_info_name(subtype);
}

// SoundFileWriter builds a PcmQuantizer from this depth; an empty result makes it hand over floats
// instead. Both 8-bit forms give 8, as signedness does not change the scale.
std::optional<int> integer_pcm_bits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
            return 32;
        default:
            return std::nullopt;
    }
}
