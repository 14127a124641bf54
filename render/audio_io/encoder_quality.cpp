// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/encoder_quality.h"

#include "audio_io/output_format.h"
#include "render_error.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Maps a quality on the encoder's own scale to the 0 to 1 amounts libsndfile takes. Vorbis, Opus
// and MP3 are told apart by subtype, FLAC afterwards by container, because its subtype only gives
// the sample depth. Each value is checked in the user's units before it is scaled, and a refusal
// quotes it through number(), where %g turns 11.0 into "11". The returned commands are to be
// applied in order.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Both ends are allowed. The negated test also refuses NaN, for which every comparison is false.
void check_range(double quality, double low, double high, const std::string& scale) {
    if (!(quality >= low && quality <= high))
        throw FileError("--quality " + number(quality) + ": " + scale + " runs from " + number(low) + " to " +
                        number(high));
}

}  // namespace

std::vector<EncoderCommand> encoder_quality_commands(int format, double quality) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    switch (subtype) {
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS: {
            // libsndfile's VBR quality runs 0..1 where the encoders' own scales run 0..10.
            const std::string scale = subtype == SF_FORMAT_VORBIS ? "Ogg Vorbis quality" : "Ogg Opus quality";
            check_range(quality, 0.0, 10.0, scale);
            return {{SFC_SET_VBR_ENCODING_QUALITY, 0, quality / 10.0, true}};
        }
        case SF_FORMAT_MPEG_LAYER_III:
            // LAME's -V: 0 is the best; libsndfile takes 1 - V/10. The mode
            // comes second: switching it re-applies the quality already set.
            check_range(quality, 0.0, 9.0, "MP3 VBR quality (as lame -V, 0 best)");
            // The scale is turned round: V 0 gives 1.0, V 2 gives 0.8 and V 9 gives 0.1.
            return {{SFC_SET_VBR_ENCODING_QUALITY, 0, 1.0 - quality / 10.0, true},
                    {SFC_SET_BITRATE_MODE, SF_BITRATE_MODE_VARIABLE, 0.0, false}};
        default:
            break;
    }
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        check_range(quality, 0.0, 8.0, "FLAC compression level");
        // 5.5 passes the range check and is refused here.
        if (quality != std::floor(quality))
            throw FileError("--quality " + number(quality) + ": FLAC compression levels are whole numbers, 0 to 8");
        // Level 5 becomes 0.625 and level 8 becomes 1.0.
        return {{SFC_SET_COMPRESSION_LEVEL, 0, quality / 8.0, true}};
    }
    // The container alone decides: name it without the sample format.
    const std::string described = describe_format(format);
    // Without a space, find() returns npos and substr() keeps the whole description.
    throw FileError("--quality: " + described.substr(0, described.find(' ')) +
                    " has no encoder quality to set (it applies to Ogg Vorbis, Ogg Opus, MP3 and FLAC)");
}

const char* encoder_quality_scales() noexcept {
    return "encoder setting: Ogg Vorbis/Opus 0 to 10, MP3 VBR 0 (best) to 9, FLAC compression 0 to 8";
}
