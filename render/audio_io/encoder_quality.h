// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// --quality: the encoder setting of coded outputs, on each encoder's own
// familiar scale (as oggenc, lame and flac take it), turned into the
// libsndfile commands that set it before the first write. Containers without
// such a setting refuse it, saying why.
#pragma once

#include <vector>

struct EncoderCommand {
    int command;    // SFC_SET_*
    int value;      // for integer commands
    double amount;  // for the double ones
    bool is_double;
};

// The commands for `format` (SF_FORMAT_*) at `quality`; throws FileError
// with the reason when the format has no such setting or the value is off
// its scale.
[[nodiscard]] std::vector<EncoderCommand> encoder_quality_commands(int format, double quality);

// The scales in one line, for --help.
[[nodiscard]] const char* encoder_quality_scales() noexcept;
