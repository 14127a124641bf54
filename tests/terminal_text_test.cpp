// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Names as a terminal is shown them: every control a terminal acts on, C1
// controls as lone bytes included, quoted as ls quotes it; UTF-8 characters
// whose bytes merely look like C1 controls, and other bytes, as they are.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TerminalText : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalText, QuotesWhatATerminalWouldActOn) { EXPECT_EQ(terminal_text(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Names, TerminalText,
    ::testing::Values(Case{"plain", "mix.wav", "mix.wav"}, Case{"escape", "a\x1B[31m.wav", "'a'$'\\033''[31m.wav'"},
                      Case{"c1_csi_byte",
                           "a\x9B"
                           "31m.wav",
                           "'a'$'\\233''31m.wav'"},
                      Case{"c1_as_utf8",
                           "a\xC2\x9B"
                           "31m.wav",
                           "'a'$'\\302\\233''31m.wav'"},
                      Case{"utf8_ending_in_a_c1_like_byte", "\xC4\x9B\xE2\x80\x9C.wav", "\xC4\x9B\xE2\x80\x9C.wav"},
                      Case{"latin1_bytes", "caf\xE9-\xFF.wav", "caf\xE9-\xFF.wav"},
                      Case{"cut_short_utf8_then_c1", "x\xE2\x80", "'x\xE2'$'\\200'"},
                      Case{"apostrophe_beside_a_control", "it's\x85.wav", "'it'\\''s'$'\\205''.wav'"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
