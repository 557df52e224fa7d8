/*
 * Checks the conversions between UTF-8, UTF-16 and wxString, above all on malformed input.
 * Decoding does not reject text: an invalid UTF-8 byte becomes U+FFFD, while a lone surrogate is
 * kept so that it can be written back unchanged. The counting functions and the wx converter
 * classes are held to the same results as the decoders. The expectations need a 32-bit wchar_t,
 * since a character such as U+1F600 counts as one.
 */
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Passes the length explicitly so that text after an embedded NUL is compared too.
std::wstring Wide(const wxString& s) { return std::wstring(s.wx_str(), s.length()); }

}  // namespace

TEST(Utf8Codec, DecodesValidSequencesAndOneReplacementPerInvalidByte)
{
    struct Case {
        std::string bytes;
        std::wstring chars;
    } cases[] = {
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        {"\xED\xA0\x80", std::wstring(1, wchar_t(0xD800))},  // a lone surrogate keeps its unit
        {"\xC3", L"\uFFFD"},                                  // truncated
        {"\xE2\x82", L"\uFFFD\uFFFD"},                        // one per byte
        {"\xC0\x80", L"\uFFFD\uFFFD"},                        // overlong
        {"\xF8\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        const wxString w = Utf8ToWx(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Wide(w), c.chars) << c.bytes;
        // The count must equal the decoded length even for bad input: the truncated E2 82 gives
        // two replacements and so counts as 2.
        EXPECT_EQ(CountUtf8Chars(c.bytes.data(), c.bytes.size()), c.chars.size()) << c.bytes;
    }
}

TEST(Utf8Codec, ValidTextAndLoneSurrogatesRoundTrip)
{
    const std::string bytes = "x\xF0\x9F\x98\x80y\xED\xB0\x80z\xC3\xA9";
    const wxString w = Utf8ToWx(bytes.data(), bytes.size());
    // The characters are x, U+1F600, y, U+DC00 (from ED B0 80), z and U+00E9.
    EXPECT_EQ(w.length(), 6u);
    EXPECT_EQ(WxToUtf8(w), bytes);
    // For display a surrogate becomes U+FFFD instead.
    EXPECT_EQ(WxToUtf8(w, true), "x\xF0\x9F\x98\x80y\xEF\xBF\xBDz\xC3\xA9");
}

TEST(Utf8Codec, WideTextAppendsAsEachCharacterDoes)
{
    // The third text sits on the edges where the encoded length grows: 0x80 starts two bytes,
    // 0x800 three and 0x10000 four.
    const std::wstring texts[] = {
        L"",
        L"plain ASCII \x01\x7F",
        std::wstring(1, wchar_t(0x80)) + wchar_t(0x7FF) + wchar_t(0x800) + wchar_t(0xFFFF) +
            wchar_t(0x10000) + wchar_t(0x10FFFF),
        std::wstring(1, wchar_t(0xD800)) + L"lone surrogates" + wchar_t(0xDFFF),
        std::wstring(1, wchar_t(0x110000)) + L"beyond" + wchar_t(-1), // become U+FFFD
    };
    for (const std::wstring& text : texts) {
        std::string each = "kept";
        for (const wchar_t c : text)
            AppendUtf8(each, char32_t(c));
        std::string whole = "kept";
        AppendUtf8(whole, text.data(), text.size());
        EXPECT_EQ(whole, each) << whole;
        // Skips the four bytes of "kept", which are there to show that appending leaves earlier
        // content alone. Each wide character must decode to exactly one, including those replaced
        // by U+FFFD.
        EXPECT_EQ(Wide(Utf8ToWx(whole.data() + 4, whole.size() - 4)).size(), text.size());
    }
}

TEST(Utf16Codec, PairsCombineAndLoneSurrogatesStay)
{
    // D83D DE00 combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, so six units give five
    // characters. The DC00 after them has no high surrogate left to join.
    const std::u16string units = {u'a', 0xD83D, 0xDE00, 0xDC00, u'b', 0xD800};
    const wxString w = Utf16ToWx(units);
    ASSERT_EQ(w.length(), 5u);
    EXPECT_EQ(w[1].GetValue(), 0x1F600u);
    EXPECT_EQ(w[2].GetValue(), 0xDC00u);
    EXPECT_EQ(w[4].GetValue(), 0xD800u);
    EXPECT_EQ(WxToUtf16(w), units);
    EXPECT_EQ(CountUtf16Chars(units.data(), units.size()), 5u);
    // The first two units form one pair and the third stands alone, giving 2.
    const std::u16string two = {0xD800, 0xDC00, 0xDC00};
    EXPECT_EQ(CountUtf16Chars(two.data(), two.size()), 2u);
}

TEST(Utf16Codec, BytesInBothOrders)
{
    const std::u16string units = {0x00E9, 0xD83D, 0xDE00};
    std::string le, be;
    AppendUtf16Bytes(le, units.data(), units.size(), false);
    AppendUtf16Bytes(be, units.data(), units.size(), true);
    EXPECT_EQ(le, std::string("\xE9\x00\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(be, std::string("\x00\xE9\xD8\x3D\xDE\x00", 6));
    EXPECT_EQ(BytesToUtf16(le.data(), le.size(), false), units);
    EXPECT_EQ(BytesToUtf16(be.data(), be.size(), true), units);
    // Five bytes hold two whole units; the odd last byte is dropped.
    EXPECT_EQ(BytesToUtf16(le.data(), 5, false).size(), 2u);
}

TEST(Utf8Codec, CountMatchesTheDecoderOnRandomBytes)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(rng() % 40, '\0');
        // A quarter of the draws are forced into 0x80 to 0xFF, so about five bytes in eight are
        // non-ASCII and broken sequences are common.
        for (char& c : bytes) c = char(rng() % 4 == 0 ? 0x80 + rng() % 0x80 : rng() % 256);
        const wxString w = Utf8ToWx(bytes.data(), bytes.size());
        EXPECT_EQ(CountUtf8Chars(bytes.data(), bytes.size()), w.length());
        // The direct conversion must agree with the route through wxString, replacements included.
        EXPECT_EQ(Utf8ToUtf16(bytes.data(), bytes.size()), WxToUtf16(w));
    }
}

TEST(TextConverters, LenientUtf16ConverterPassesLoneSurrogatesBothWays)
{
    // The literal is split because "\xD8b" would be read as one longer hex escape. The units are
    // 0061, D800 and 0062.
    const std::string le("a\x00\x00\xD8" "b\x00", 6);
    Utf16Conv conv(false);
    const wxString w(le.data(), conv, le.size());
    ASSERT_EQ(w.length(), 3u);
    EXPECT_EQ(w[1].GetValue(), 0xD800u);
    const wxCharBuffer back = w.mb_str(conv);
    EXPECT_EQ(std::string(back.data(), back.length()), le);

    // wx's own converter refuses the whole text here.
    wxMBConvUTF16LE strict;
    EXPECT_TRUE(wxString(le.data(), strict, le.size()).empty());
}

TEST(TextConverters, LenientUtf8ConverterNeverFails)
{
    // FF comes back as the three bytes of U+FFFD, so only the surrogate survives the round trip
    // unchanged.
    const std::string bytes = "ok\xFF\xED\xA0\x80!";
    Utf8Conv conv;
    const wxString w(bytes.data(), conv, bytes.size());
    EXPECT_EQ(Wide(w), std::wstring(L"ok\uFFFD") + wchar_t(0xD800) + L"!");
    const wxCharBuffer back = w.mb_str(conv);
    EXPECT_EQ(std::string(back.data(), back.length()), "ok\xEF\xBF\xBD\xED\xA0\x80!");
}

TEST(TextConverters, NulTerminatedCallsFollowTheConverterContract)
{
    Utf8Conv utf8;
    // A null destination asks only for the needed size, and without a source length the terminator
    // is counted.
    EXPECT_EQ(utf8.ToWChar(nullptr, 0, "\xC3\xA9z"), 3u);  // é, z and the terminator
    Utf16Conv utf16(true);
    // The text ends at a zero unit, not a zero byte, as the high byte of 'h' is already zero.
    const char be[] = {0x00, 'h', 0x00, 'i', 0x00, 0x00};
    EXPECT_EQ(utf16.ToWChar(nullptr, 0, be), 3u);
    EXPECT_EQ(utf16.FromWChar(nullptr, 0, L"hi"), 6u);
    char small[4];
    // "hi" with its terminator needs 6 bytes, so a 4-byte buffer must fail rather than receive a
    // cut text.
    EXPECT_EQ(utf16.FromWChar(small, sizeof small, L"hi"), wxCONV_FAILED);
}
