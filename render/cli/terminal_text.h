// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Text from outside (file names) as a terminal may show it: a name with
// control characters in it, which could move the cursor or retitle the
// window, is quoted as ls quotes it ('a'$'\033''[31m.wav'), so what is shown
// can be pasted back into a shell. Other names pass as they are.
#pragma once

#include <string>
#include <string_view>

[[nodiscard]] std::string terminal_text(std::string_view text);
