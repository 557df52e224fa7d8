/*
 * Tests functions that rewrite a string in place: decoding backslash escapes, adding them,
 * expanding environment placeholders, and turning characters into HTML entities or patterns that
 * find them. Most tests work on a copy of the input and compare the changed string with the
 * expected one. The functions that escape characters or build HTML text also return how many
 * characters they replaced.
 */
#include "filemodel/Escapes.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

namespace {

// Builds a string from numeric character values, one wchar_t for each, so control characters and
// zero can be given without escapes.
wxString W(std::initializer_list<char32_t> chars)
{
    std::wstring w;
    for (char32_t c : chars) w += wchar_t(c);
    return wxString(w);
}

}  // namespace

TEST(DecodeEscapes, WideTable)
{
    // A number takes at most four characters after the backslash, prefix included. "\12345" is
    // decimal 1234 (0x4D2) followed by a plain 5, and "\0x4142" is 0x41 followed by "42". A
    // leading 0 means octal, so "\09" stops at the 9 and gives character 0 and then "9".
    struct Case {
        wxString in, out;
    } cases[] = {
        {"\\65", "A"},
        {"\\0x41", "A"},
        {"\\0101", "A"},
        {"abc\\", "abc"},
        {"\\\\", "\\"},
        {"\\q", "q"},
        {"\\x41", "x41"},
        {"\\12345", W({0x4D2, '5'})},
        {"\\a\\b\\f\\n\\r\\t\\v\\?\\'\\\"", W({7, 8, 12, 10, 13, 9, 11, '?', '\'', '"'})},
        {"\\0x4142", "A42"},
        {"\\09", W({0, '9'})},
        {"\\0x", W({0, 'x'})},
        {"\\9999", W({9999})},
        {"\\0177777", W({0177, '7', '7', '7'})},  // only the first 4 characters are read
        {"\\055296", W({0552, '9', '6'})},
        {"a\\d", "ad"},
        {"", ""},
    };
    for (const Case& c : cases) {
        wxString s = c.in;
        DecodeEscapesWide(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(DecodeEscapes, NumbersAreCutToTheUnitWidth)
{
    wxString wide = "\\0xFF";
    DecodeEscapesWide(wide);
    EXPECT_EQ(wide, W({0xFF}));
    // 0xFFFF has more than four characters, so only "0xFF" counts; 9999 needs 14 bits.
    std::string bytes = "\\9999\\0x41\\0300";
    DecodeEscapes(bytes);
    // 9999 is 0x270F, of which a byte keeps 0x0F, and octal 0300 is 0xC0. The literal is split
    // because \x would otherwise take the "A" as another hex digit.
    EXPECT_EQ(bytes, std::string("\x0F" "A\xC0"));
    std::u16string units = u"\\6553\\65";
    DecodeEscapesWide(units);
    EXPECT_EQ(units, (std::u16string{6553, u'A'}));
}

TEST(EscapeCharacters, BackslashFirstIsNotDoubled)
{
    wxString s = "a+b\\c[d]";
    // Counts +, \, [ and ], one each. The backslash from the input is doubled, but those inserted
    // for the other characters are not.
    EXPECT_EQ(EscapeCharacters(s, kSearchEscapeSet), 4);
    EXPECT_EQ(s, "a\\+b\\\\c\\[d\\]");
    wxString r = "50% <x>";
    EXPECT_EQ(EscapeCharacters(r, kReplaceEscapeSet), 3);
    EXPECT_EQ(r, "50\\% \\<x\\>");
    wxString none = "plain";
    EXPECT_EQ(EscapeCharacter(none, '*'), 0);
    EXPECT_EQ(none, "plain");
}

TEST(EnvVarPlaceholders, Expansion)
{
    wxSetEnv("QM_TEST_HOME", "/home/q");
    wxSetEnv("QM_TEST_BRACKET", "a[1]");
    wxSetEnv("QM_TEST_LOOP", "%%ENVVAR=QM_TEST_HOME%%");
    wxUnsetEnv("QM_TEST_UNSET");
    // The rows need the address of a wxString. With a set, the inserted value is escaped, so
    // "a[1]" becomes "a\[1\]"; with nullptr it goes in as it is.
    const wxString searchSet = kSearchEscapeSet;
    struct Case {
        wxString in, out;
        const wxString* set;
    } cases[] = {
        {"x%%ENVVAR=QM_TEST_HOME%%y", "x/home/qy", nullptr},
        {"%%envvar=QM_TEST_HOME%%", "/home/q", nullptr},
        {"%%ENVVAR=qm_test_home%%", "", nullptr},  // names keep their case
        {"[%%ENVVAR=QM_TEST_HOME%%|%%ENVVAR=QM_TEST_UNSET%%]", "[/home/q|]", nullptr},
        {"a%%ENVVAR=QM_TEST_HOME", "aQM_TEST_HOME", nullptr},  // no closing: the keyword goes
        {"%%ENVVAR=QM_TEST_BRACKET%%", "a\\[1\\]", &searchSet},
        {"%%ENVVAR=QM_TEST_LOOP%%", "%%ENVVAR=QM_TEST_HOME%%", nullptr},  // values are not rescanned
        {"no placeholder", "no placeholder", nullptr},
        {"100%% sure", "100%% sure", nullptr},
    };
    for (const Case& c : cases) {
        wxString s = c.in;
        ExpandEnvVarPlaceholders(s, c.set);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(HtmlMode, EntityTable)
{
    // A row with a zero character ends the table. Four rows come first, then one for each of the
    // 96 characters from 0xA0 to 0xFF, which makes 100.
    int rows = 0;
    while (HtmlEntityTable[rows].character) ++rows;
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(HtmlEntityTable[0].character, L'&');
    EXPECT_EQ(wxString(HtmlEntityTable[4].entity), "&nbsp;");
    EXPECT_EQ(wxString(HtmlEntityTable[99].entity), "&yuml;");
    for (int i = 4; i < rows; ++i) {
        EXPECT_EQ(HtmlEntityTable[i].character, wchar_t(0xA0 + i - 4));
        // Eight is "&", up to six characters and ";", the longest entity that the 1-6 in the
        // search pattern below can match.
        EXPECT_LE(wcslen(HtmlEntityTable[i].entity), 8u);
    }
}

TEST(HtmlMode, SearchPattern)
{
    wxString s = "a&b";
    EXPECT_EQ(MakeHtmlSearchPattern(s), 1);
    EXPECT_EQ(s, "a&+1-6[0-9a-zA-Z];b");
    wxString t = W({'<', 0xE9, '>'});
    // Each of the three characters becomes the same general pattern, so the search finds any
    // entity there, not just the one for that character.
    EXPECT_EQ(MakeHtmlSearchPattern(t), 3);
    EXPECT_EQ(t, "&+1-6[0-9a-zA-Z];&+1-6[0-9a-zA-Z];&+1-6[0-9a-zA-Z];");
    wxString plain = "plain *text*";
    EXPECT_EQ(MakeHtmlSearchPattern(plain), 0);
    EXPECT_EQ(plain, "plain *text*");
}

TEST(HtmlMode, ReplaceText)
{
    wxString s = "x<y";
    EXPECT_EQ(MakeHtmlReplaceText(s), 1);
    EXPECT_EQ(s, "x&lt;y");
    wxString e = W({0xE9});
    EXPECT_EQ(MakeHtmlReplaceText(e), 1);
    EXPECT_EQ(e, "&eacute;");
    wxString amp = W({'&', 0xA0, '"'});  // the & of inserted entities is not replaced again
    // Three characters are replaced and three counted; the ampersands that come in with the
    // entities do not add to the result.
    EXPECT_EQ(MakeHtmlReplaceText(amp), 3);
    EXPECT_EQ(amp, "&amp;&nbsp;&quot;");
    wxString plain = "abc";
    EXPECT_EQ(MakeHtmlReplaceText(plain), 0);
}
