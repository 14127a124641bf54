// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The text hosts hand over: UTF-8 from CLAP, UTF-16 from VST3.
#include "host/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test feeds literal bytes or code units to one kind of conversion: checking UTF-8, copying
// into a fixed-size buffer, or turning UTF-16 into UTF-8. Malformed input has to be refused, while
// text that is merely too long is cut between characters.
TEST(TextEncoding, Utf8Validation) {
    // The refused texts are, in order, a byte UTF-8 never uses, a lead byte with nothing after it,
    // two overlong forms of "/", the surrogate U+D800, U+110000 (one past the last code point) and
    // a continuation byte without a lead.
    const std::pair<std::string, bool> cases[] = {
        {"", true},           {"12 dB", true},          {"\xC3\xA9", true},        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8E\xB8", true}, {"\xFF", false},    {"\xC3", false},           {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},    {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"a\x80", false}};
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

TEST(TextEncoding, TruncationKeepsCharactersWhole) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    copy_truncated("a\xC3\xA9z", buffer, 3);  // "aé" needs 3 bytes + terminator
    EXPECT_STREQ(buffer, "a");
    copy_truncated("ab", buffer, 4);
    EXPECT_STREQ(buffer, "ab");

    char16_t wide[3] = {u'x', u'x', u'x'};
    copy_utf16_truncated("\xF0\x9F\x8E\xB8", wide, 2);  // a surrogate pair does not fit in one unit
    EXPECT_EQ(wide[0], 0);
    // The capacity counts the terminator, so three units hold two letters.
    copy_utf16_truncated("Gain", wide, 3);
    EXPECT_EQ(std::u16string(wide), u"Ga");
    char16_t full[8];
    copy_utf16_truncated("\xC3\xA9\xF0\x9F\x8E\xB8", full, 8);
    EXPECT_EQ(std::u16string(full), u"\u00E9\U0001F3B8");
}

TEST(TextEncoding, Utf16ToUtf8RefusesUnpairedSurrogates) {
    EXPECT_EQ(utf16_to_utf8(u"12 dB"), "12 dB");
    EXPECT_EQ(utf16_to_utf8(u"\u00E9\u20AC\U0001F3B8"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8");
    const char16_t lone_high[] = {u'1', 0xD800, u'2', 0};
    const char16_t lone_low[] = {0xDC00, 0};
    const char16_t high_at_end[] = {u'1', 0xDBFF, 0};
    EXPECT_FALSE(utf16_to_utf8(lone_high).has_value());
    EXPECT_FALSE(utf16_to_utf8(lone_low).has_value());
    EXPECT_FALSE(utf16_to_utf8(high_at_end).has_value());
}

}  // namespace
