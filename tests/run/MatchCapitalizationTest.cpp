#include "run/MatchCapitalization.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(MatchCapitalization, FollowsTheFoundTextsPattern)
{
    const struct {
        const char* found;
        const char* expected;
        int words;
    } cases[] = {
        {"hello world", "good bye", 2},
        {"Hello World", "Good Bye", 2},
        {"HELLO WORLD", "GOOD BYE", 2},
        {"Hello world", "Good bye", 2},
        {"HELLO", "GOOD bye", 2}, // later words take the second word's pattern: none here
        {"hello World", "good Bye", 2},
        {"hello world Foo", "good bye", 0}, // irregular before anything was found: left alone
        {"Hello world Foo", "Good bye", 2}, // irregular, but what was found so far applies
        {"", "good bye", 2},
        {"123 ...", "good bye", 2},
        {"Hello World Foo", "Good Bye", 2},
        {"HEllo world", "GOOD bye", 2}, // second letter upper, later lower: irregular after 1 and 2
        {"hello WORLD FOO", "good BYE", 2},
        {"hello WORLD Foo", "good BYE", 2}, // third word breaks the second word's all-caps run
    };
    for (const auto& c : cases) {
        wxString replacement = "good bye";
        EXPECT_EQ(c.words, MatchCapitalization(c.found, replacement)) << c.found;
        EXPECT_EQ(wxString(c.expected), replacement) << c.found;
    }
}

TEST(MatchCapitalization, LaterWordsTakeTheSecondWordsPattern)
{
    wxString replacement = "one two three";
    EXPECT_EQ(3, MatchCapitalization("Hello World", replacement));
    EXPECT_EQ(wxString("One Two Three"), replacement);

    replacement = "(one) two-three";
    EXPECT_EQ(2, MatchCapitalization("HELLO world", replacement));
    EXPECT_EQ(wxString("(ONE) two-three"), replacement);
}

TEST(CapitalizeWords, OnlySeparatorsEndWords)
{
    const struct {
        const char* text;
        const char* expected;
        int words;
    } cases[] = {
        {"mcdonald's x-ray", "Mcdonald's X-ray", 2},
        {"HELLO wORLD", "Hello World", 2},
        {"a.b/c_d&e", "A.b/c_d&e", 1},
        {"one,two;three(four)", "One,Two;Three(Four)", 4},
        {"x@y`z[w]", "X@Y`Z[W]", 4},
        {"3rd place", "3Rd Place", 2}, // a digit does not start a word, the letter after it does
        {"tab\tnew\nline", "Tab\tNew\nLine", 3},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(c.words, CapitalizeWords(text, true, false)) << c.text;
        EXPECT_EQ(wxString(c.expected), text) << c.text;
    }
}

TEST(CapitalizeWords, ChangesOnlyTheGivenCount)
{
    wchar_t text[] = L"abc def";
    EXPECT_EQ(1, CapitalizeWords(text, 3, true, true));
    EXPECT_EQ(std::wstring(L"ABC def"), text);
}

TEST(CapitalizeWords, LatinOneSymbolsSeparateWords)
{
    // Codes 123 to 191 are separators even where Unicode calls them letters (ª, µ, º).
    wxString text = wxString::FromUTF8("ab\xc2\xb5"
                                       "cd \xc2\xaa"
                                       "ef");
    EXPECT_EQ(3, CapitalizeWords(text, true, false));
    EXPECT_EQ(wxString::FromUTF8("Ab\xc2\xb5"
                                 "Cd \xc2\xaa"
                                 "Ef"),
              text);
}

TEST(CapitalizeWords, NonAsciiLettersWhateverTheLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");

    wxString text = wxString::FromUTF8("\xc3\xa9lan \xc3\x9f\xc3\x96 stra\xc3\x9f"
                                       "e");
    EXPECT_EQ(3, CapitalizeWords(text, true, false));
    EXPECT_EQ(wxString::FromUTF8("\xc3\x89lan \xc3\x9f\xc3\xb6 Stra\xc3\x9f"
                                 "e"),
              text);

    wxString replacement = wxString::FromUTF8("\xc3\xa9lan vital");
    EXPECT_EQ(2, MatchCapitalization(wxString::FromUTF8("\xc3\x89T\xc3\x89 hiver"), replacement));
    EXPECT_EQ(wxString::FromUTF8("\xc3\x89LAN vital"), replacement);

    // A letter outside the 16-bit range is one character here.
    wxString deseret = wxString::FromUTF8("\xf0\x90\x90\xa8x");
    EXPECT_EQ(1, CapitalizeWords(deseret, true, false));
    EXPECT_EQ(wxString::FromUTF8("\xf0\x90\x90\x80x"), deseret);

    std::setlocale(LC_ALL, saved.c_str());
}
