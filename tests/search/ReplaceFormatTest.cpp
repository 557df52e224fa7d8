/*
 * Checks how a printf-like format is parsed, rendered and limited, and how numbers are read from
 * text. FindFormatConversion picks one conversion and rebuilds it as a plain spec, and
 * RenderFormat prints one value with it between the unchanged text on both sides. The number
 * readers, the counter formatter and the cutting of long text are tested by themselves, mainly at
 * the edges of their ranges.
 */
#include "search/ReplaceFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <string>

namespace {

std::string Render(const std::string& format, int64_t integer, double real = 0)
{
    const FormatConversion c = FindFormatConversion(std::string_view(format));
    FormatValue v;
    // Both members are filled, and the type of the conversion decides which one is printed, so a
    // test may pass an integer and a real together.
    v.integer = integer;
    v.real = real;
    return RenderFormat(std::string_view(format), c, v, false);
}

struct ConversionCase {
    const char* format;
    FormatValueType type;
    // A half-open range in units of the format: "x %-+ #08.3i y" has its conversion at 2 to 12,
    // and the text outside it is kept.
    size_t begin, end;
    const char* spec;
};

TEST(ReplaceFormat, OneConversionIsFoundAndRebuilt)
{
    // The rebuilt spec differs from the source where the source can't be passed on: "%I64d"
    // becomes "%lld", "%.f" gets its zero written out, and widths and precisions above 80 become
    // 80. "%%" is skipped as text, so in "%%d %c" the conversion starts at 4.
    const ConversionCase cases[] = {
        {"%d", FormatValueType::Int32, 0, 2, "%d"},
        {"x %-+ #08.3i y", FormatValueType::Int32, 2, 12, "%-+ #08.3i"},
        {"%I64d", FormatValueType::Int64, 0, 5, "%lld"},
        {"%12I64X", FormatValueType::Int64, 0, 7, "%12llX"},
        {"%llu", FormatValueType::Int64, 0, 4, "%llu"},
        {"%ld", FormatValueType::Int32, 0, 3, "%d"}, // a 32-bit long
        {"%hx", FormatValueType::Int32, 0, 3, "%hx"},
        {"%Lf", FormatValueType::Double, 0, 3, "%f"}, // no long double
        {"%lf", FormatValueType::Double, 0, 3, "%f"},
        {"%05.1f", FormatValueType::Double, 0, 6, "%05.1f"},
        {"%.f", FormatValueType::Double, 0, 3, "%.0f"},
        {"%*.*e", FormatValueType::Double, 0, 5, "%e"}, // "*" would take another value
        {"%999999999999g", FormatValueType::Double, 0, 14, "%80g"},
        {"%.123456G", FormatValueType::Double, 0, 9, "%.80G"},
        {"%s", FormatValueType::Int32, 0, 2, "%d"},
        {"%-20S", FormatValueType::Int32, 0, 5, "%d"},
        {"%n", FormatValueType::Int32, 0, 2, "%d"},
        {"%p", FormatValueType::Int32, 0, 2, "%d"},
        {"%%d %c", FormatValueType::Char, 4, 6, ""},
        {"%y %u", FormatValueType::Int32, 3, 5, "%u"},
        {"%zd", FormatValueType::None, 0, 0, ""},
        {"%", FormatValueType::None, 0, 0, ""},
        {"100%%", FormatValueType::None, 0, 0, ""},
    };
    for (const ConversionCase& c : cases) {
        const FormatConversion f = FindFormatConversion(std::string_view(c.format));
        EXPECT_EQ(f.type, c.type) << c.format;
        // Without a conversion the range and spec have no meaning, and the zeros in the table are
        // not compared.
        if (c.type == FormatValueType::None)
            continue;
        EXPECT_EQ(f.begin, c.begin) << c.format;
        EXPECT_EQ(f.end, c.end) << c.format;
        if (c.type != FormatValueType::Char) {
            EXPECT_EQ(f.spec, c.spec) << c.format;
        }
        // The UTF-16 parser agrees.
        const std::u16string wide(c.format, c.format + std::char_traits<char>::length(c.format));
        // The formats are ASCII, so widening them character by character keeps every offset and
        // both parsers must report the same end.
        const FormatConversion w = FindFormatConversion(std::u16string_view(wide));
        EXPECT_EQ(w.type, f.type) << c.format;
        EXPECT_EQ(w.spec, f.spec) << c.format;
        EXPECT_EQ(w.end, f.end) << c.format;
    }
}

TEST(ReplaceFormat, RenderKeepsTextAndPrintsOneValue)
{
    EXPECT_EQ(Render("%d items", 12), "12 items");
    EXPECT_EQ(Render("[%5d|%-5d]", 7), "[    7|%-5d]");
    EXPECT_EQ(Render("%d%%", 50), "50%");
    EXPECT_EQ(Render("100%%", 1), "100%");
    EXPECT_EQ(Render("%x", -1), "ffffffff");
    EXPECT_EQ(Render("%d", int64_t(1) << 32), "0"); // the low 32 bits
    EXPECT_EQ(Render("%I64d", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // The double nearest to 2.345 lies slightly above it, so it rounds up.
    EXPECT_EQ(Render("%.2f", 0, 2.345), "2.35");
    EXPECT_EQ(Render("%c", 0x141), "A"); // the low byte in 8-bit text
    EXPECT_EQ(Render("%-3c|", 'x'), "x  |");
    // The length is given because a string made from "\0" alone would be empty.
    EXPECT_EQ(Render("%c", 0), std::string(1, '\0'));
}

TEST(ReplaceFormat, Utf16RendersTheCharacter)
{
    const std::u16string format = u"%c \u20AC";
    const FormatConversion c = FindFormatConversion(std::u16string_view(format));
    FormatValue v;
    v.integer = 0x20AC;
    EXPECT_EQ(RenderFormat(std::u16string_view(format), c, v, false), u"\u20AC \u20AC");
    // A value above FFFF is written as a surrogate pair, where 8-bit text would keep only its low
    // byte.
    v.integer = 0x1F600;
    EXPECT_EQ(RenderFormat(std::u16string_view(format), c, v, false), u"\U0001F600 \u20AC");
}

TEST(ReplaceFormat, OutputIsBounded)
{
    // With "%f", 1e308 has 309 digits before the point, so limiting width and precision is not
    // enough and the printed value itself has to be cut.
    for (const char* format : {"%999999d", "%-99999d", "%.99999f", "%80.80f", "%f", "%#80.80e", "%999c"}) {
        const std::string out = Render(format, 12, 1e308);
        EXPECT_LE(out.size(), std::string(format).size() + kFormatExtraChars) << format;
        EXPECT_GE(out.size(), 2u) << format;
    }
    EXPECT_EQ(Render("%999999d", 12), std::string(78, ' ') + "12");
}

TEST(ReplaceFormat, NumbersUseTheCDecimalPoint)
{
    const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // The locale is changed for this thread only. It is put back before freelocale, because
    // freeing a locale that is still in use is undefined.
    const locale_t old = uselocale(comma);
    EXPECT_EQ(ReadDouble("1.5"), 1.5);
    EXPECT_EQ(Render("%.1f", 0, 2.5), "2.5");
    uselocale(old);
    freelocale(comma);
}

TEST(ReplaceFormat, ReadingNumbers)
{
    // Starts at a value no call should give, so a reader that leaves it unset is noticed.
    size_t used = 99;
    EXPECT_EQ(ReadInt64("007", &used), 7);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(ReadInt64("  -12x", &used), -12);
    // Two spaces, the sign and two digits are counted; the "x" is not.
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(ReadInt64("+5", &used), 5);
    EXPECT_EQ(ReadInt64("abc", &used), 0);
    EXPECT_EQ(used, 0u);
    // A sign without digits is no number, so nothing counts as used.
    EXPECT_EQ(ReadInt64("-", &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(ReadInt64(""), 0);
    EXPECT_EQ(ReadInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReadInt64("9223372036854775808"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReadInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ReadInt64("-99999999999999999999999", &used), std::numeric_limits<int64_t>::min());
    // The digits are consumed to the end even after the value has reached its limit: one sign and
    // 23 digits.
    EXPECT_EQ(used, 24u);
    // Reading stops at the 32-bit limit, whereas rendering an oversized integer with "%d" keeps
    // its low 32 bits.
    EXPECT_EQ(ReadInt32("12345678901"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ReadInt32("-12345678901"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ReadDouble("1.5"), 1.5);
    EXPECT_EQ(ReadDouble(" +2.5e2x"), 250);
    EXPECT_EQ(ReadDouble("."), 0);
    // The view includes a zero byte, which ends the number. The literal is split so that "\04" is
    // not read as an octal escape.
    EXPECT_EQ(ReadDouble(std::string_view("3\0"
                                          "4",
                                          3)),
              3);
}

TEST(ReplaceFormat, Counters)
{
    EXPECT_EQ(FormatCounter(8, 3), "008");
    EXPECT_EQ(FormatCounter(8, 1), "8");
    EXPECT_EQ(FormatCounter(1234, 2), "1234");
    // The sign counts towards the width, so three characters leave room for one zero.
    EXPECT_EQ(FormatCounter(-6, 3), "-06");
    EXPECT_EQ(FormatCounter(std::numeric_limits<int64_t>::min(), 0), "-9223372036854775808");
    EXPECT_EQ(FormatCounter(1, 5000).size(), size_t(kFormatExtraChars));
}

TEST(ReplaceFormat, CutsKeepCharactersWhole)
{
    std::string s = "ab\xC3\xA9"; // "abé"
    // Byte 3 lies inside "é", so the cut moves back to 2. With false the bytes are cut exactly
    // where asked, which leaves half a character.
    CutToLength(s, 3, true);
    EXPECT_EQ(s, "ab");
    s = "ab\xC3\xA9";
    CutToLength(s, 3, false);
    EXPECT_EQ(s, "ab\xC3");
    s = "a\xE2\x82\xAC"
        "b"; // "a€b"
    CutToLength(s, 3, true);
    EXPECT_EQ(s, "a");
    s = "a\xE2\x82\xAC"
        "b";
    CutToLength(s, 4, true);
    EXPECT_EQ(s, "a\xE2\x82\xAC");
    std::u16string w = u"a\U0001F600";
    // Surrogate pairs stay whole even with false; the flag matters for 8-bit text only.
    CutToLength(w, 2, false);
    EXPECT_EQ(w, u"a");
    w = u"ab";
    CutToLength(w, 5, false);
    EXPECT_EQ(w, u"ab");
}

} // namespace
