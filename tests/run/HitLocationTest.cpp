/*
 * Checks that a hit's length in characters is counted by code point for the text forms and by byte
 * for the ANSI and binary forms, and that the row markers come out as bytes of the form asked for.
 * Each length case fills a hit's bytes and form, then compares GetCharLength.
 */
#include "run/HitLocation.h"

#include <gtest/gtest.h>

#include "filemodel/TextForm.h"

namespace {

struct CharLengthCase {
    const char* name;
    std::string bytes;
    int32_t form;
    int expected;
};

}  // namespace

// "é€𝄞" is three characters whatever form holds it, the last one a surrogate pair in UTF-16.
TEST(HitLocation, CharLengthCountsCodePointsInEveryForm)
{
    // Strings holding NUL bytes pass their length, or they would end at the first NUL. In UTF-16
    // the 8 bytes are four units.
    const CharLengthCase cases[] = {
        {"utf8", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", TextFormUtf8, 3},
        {"utf16le", std::string("\xE9\x00\xAC\x20\x34\xD8\x1E\xDD", 8), TextFormUtf16LE, 3},
        {"utf16be", std::string("\x00\xE9\x20\xAC\xD8\x34\xDD\x1E", 8), TextFormUtf16BE, 3},
        {"ansi", "\xE9\x80\x41", TextFormAnsi, 3},
        {"binary", std::string("\x00\x01\xFF\x41", 4), TextFormBinary, 4},
        {"empty", "", TextFormUtf8, 0},
    };
    for (const auto& c : cases) {
        CHitLocation hit;
        hit.bytes = c.bytes;
        hit.textForm = c.form;
        EXPECT_EQ(hit.GetCharLength(), c.expected) << c.name;
    }
}

TEST(HitLocation, MarkersTakeOneUnitPerCharacterOfTheForm)
{
    EXPECT_EQ(MarkerBytes(kHitStartMarker, TextFormAnsi), std::string("\x01\x02"));
    EXPECT_EQ(MarkerBytes(kHitEndMarker, TextFormUtf8), std::string("\x01\x03"));
    EXPECT_EQ(MarkerBytes(kHitStartMarker, TextFormUtf16LE), std::string("\x01\x00\x02\x00", 4));
    EXPECT_EQ(MarkerBytes(kHitEndMarker, TextFormUtf16BE), std::string("\x00\x01\x00\x03", 4));
    EXPECT_EQ(wxString(kFileRowMarker), wxString(L"\x01\x01"));
}
