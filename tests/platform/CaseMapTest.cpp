/*
 * Checks single-character case mapping and the alphanumeric test against fixed code points. The
 * Char functions take whole code points, while the Unit functions take one UTF-16 unit at a time,
 * so they have no view of a neighbouring surrogate. A character without a one-to-one partner must
 * come back unchanged.
 */
#include "platform/CaseMap.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(CaseMap, SimpleOneToOneMappings)
{
    struct Case {
        char32_t lower, upper;
    } cases[] = {
        {'a', 'A'},     {'z', 'Z'},       {0xE9, 0xC9},       {0xFF, 0x178},       {0x436, 0x416},
        {0x3B1, 0x391}, {0x1F00, 0x1F08}, {0x10428, 0x10400}, {0x1E9E, 0x1E9E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpperChar(c.lower), c.upper) << std::hex << unsigned(c.lower);
        // U+1E9E is already a capital and maps to itself upwards; its lower form is another
        // character, so the way back is left out.
        if (c.lower != 0x1E9E) {
            EXPECT_EQ(ToLowerChar(c.upper), c.lower) << std::hex << unsigned(c.upper);
        }
    }
    EXPECT_EQ(ToUpperChar(0xDF), char32_t(0xDF));  // sharp s has only a two-letter capital
    EXPECT_EQ(ToUpperChar('1'), char32_t('1'));
    EXPECT_EQ(ToUpperChar(0x110000), char32_t(0x110000));
}

TEST(CaseMap, IgnoresTheLocale)
{
    // A Turkish locale maps i to a dotted capital in the C library; our fold must not.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_CTYPE, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
    EXPECT_EQ(ToUpperChar('i'), char32_t('I'));
    EXPECT_EQ(ToLowerChar('I'), char32_t('i'));
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(CaseMap, UnitsNeverCombineOrGrow)
{
    EXPECT_EQ(ToUpperUnit(u'\0'), u'\0');
    // D801 DC28 together are U+10428, whose capital is U+10400, but each half alone must stay as
    // it is.
    EXPECT_EQ(ToUpperUnit(0xD801), char16_t(0xD801));
    EXPECT_EQ(ToUpperUnit(0xDC28), char16_t(0xDC28));
    EXPECT_EQ(ToUpperUnit(0xE9), char16_t(0xC9));
    EXPECT_EQ(ToLowerUnit(0x416), char16_t(0x436));
}

TEST(CaseMap, AlphanumericTest)
{
    EXPECT_TRUE(IsAlnumChar('a'));
    EXPECT_TRUE(IsAlnumChar('7'));
    EXPECT_TRUE(IsAlnumChar(0xE9));
    EXPECT_TRUE(IsAlnumChar(0x416));
    EXPECT_TRUE(IsAlnumChar(0x0663));  // Arabic-Indic digit three
    EXPECT_FALSE(IsAlnumChar('_'));
    EXPECT_FALSE(IsAlnumChar(' '));
    EXPECT_FALSE(IsAlnumChar(0x2014));  // em dash
    EXPECT_FALSE(IsAlnumChar(0xD7));  // multiplication sign
}
