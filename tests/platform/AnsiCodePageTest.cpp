/*
 * Checks how a single-byte code page maps bytes to characters and back, how it changes case, and
 * how the wxWidgets converter built on it behaves. Most tests work on the windows-1252 page that
 * Cp1252 looks up by name; two go through the shared current page instead. Select changes that
 * shared page, so the test that switches to windows-1251 has to switch back before it ends, or a
 * later look at the default would depend on test order.
 */
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const AnsiCodePage& Cp1252()
{
    const AnsiCodePage* page = AnsiCodePage::Find("windows-1252");
    EXPECT_NE(page, nullptr);
    return *page;
}

}  // namespace

TEST(AnsiCodePage, DefaultIsWindows1252)
{
    EXPECT_EQ(AnsiCodePage::Current().GetName(), "windows-1252");
    EXPECT_EQ(AnsiCodePage::Current().Decode(0x80), char32_t(0x20AC));
}

TEST(AnsiCodePage, Windows1252Characters)
{
    const AnsiCodePage& cp = Cp1252();
    EXPECT_EQ(cp.Decode('A'), char32_t('A'));
    EXPECT_EQ(cp.Decode(0x80), char32_t(0x20AC));  // euro sign
    EXPECT_EQ(cp.Decode(0x9F), char32_t(0x0178));  // Y with diaeresis
    EXPECT_EQ(cp.Decode(0xE9), char32_t(0x00E9));
    EXPECT_EQ(cp.Decode(0xFF), char32_t(0x00FF));
}

TEST(AnsiCodePage, UndefinedBytesDecodeToTheirC1Controls)
{
    const AnsiCodePage& cp = Cp1252();
    // windows-1252 gives these five bytes no character, so each stands for the control of the same
    // number: 0x81 becomes U+0081 and encodes back to 0x81.
    for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(cp.Decode(b), char32_t(b)) << int(b);
        uint8_t back = 0;
        ASSERT_TRUE(cp.Encode(char32_t(b), &back));
        EXPECT_EQ(back, b);
    }
}

TEST(AnsiCodePage, EveryByteRoundTripsThroughOneDistinctCharacter)
{
    const AnsiCodePage& cp = Cp1252();
    std::set<char32_t> seen;
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = cp.Decode(uint8_t(b));
        // insert reports false for a character already seen; two bytes sharing one could not both
        // encode back to themselves.
        EXPECT_TRUE(seen.insert(c).second) << "byte " << b << " shares its character";
        uint8_t back = 0;
        ASSERT_TRUE(cp.Encode(c, &back)) << b;
        EXPECT_EQ(back, b);
        all += char(b);
    }
    // The length is passed because the data begins with byte 0, which would end a NUL-terminated
    // string at once.
    const wxString text = cp.DecodeBytes(all.data(), all.size());
    ASSERT_EQ(text.length(), 256u);
    std::string out;
    ASSERT_TRUE(cp.EncodeStrict(text, out));
    EXPECT_EQ(out, all);
}

TEST(AnsiCodePage, StrictAndLenientEncoding)
{
    const AnsiCodePage& cp = Cp1252();
    const wxString text = wxString::FromUTF8("a\xE2\x82\xAC\xD0\x96z");  // a, euro, Cyrillic Zhe, z
    std::string out;
    EXPECT_FALSE(cp.EncodeStrict(text, out));
    // The result counts replaced characters: only Zhe is missing from the page, so it becomes '?'
    // while the euro sign becomes 0x80. The string is reused, so the output must be exact whatever
    // the refused call left in it.
    EXPECT_EQ(cp.EncodeLenient(text, out), 1u);
    EXPECT_EQ(out, "a\x80?z");
    EXPECT_EQ(cp.EncodeOrDefault(0x0416), '?');
    uint8_t b;
    // A lone surrogate is not a character, so no byte can stand for it.
    EXPECT_FALSE(cp.Encode(0xD800, &b));
}

TEST(AnsiCodePage, CaseTablesKeepBytesWithoutACounterpart)
{
    const AnsiCodePage& cp = Cp1252();
    EXPECT_EQ(cp.Upper(0xE9), 0xC9);  // é -> É
    EXPECT_EQ(cp.Lower(0xC9), 0xE9);
    EXPECT_EQ(cp.Upper(0xFF), 0x9F);  // ÿ -> Ÿ
    EXPECT_EQ(cp.Lower(0x9F), 0xFF);
    EXPECT_EQ(cp.Upper(0x9A), 0x8A);  // š -> Š
    EXPECT_EQ(cp.Upper(0xB5), 0xB5);  // micro sign: its capital is not in the code page
    EXPECT_EQ(cp.Upper(0xDF), 0xDF);  // sharp s has no one-character capital
    EXPECT_EQ(cp.Upper('a'), 'A');
    EXPECT_EQ(cp.Upper(0x00), 0x00);
    EXPECT_EQ(cp.Upper(0x81), 0x81);
}

TEST(AnsiCodePage, SelectAcceptsOnlySingleByteAsciiCharsets)
{
    EXPECT_FALSE(AnsiCodePage::Select("no-such-charset"));
    EXPECT_FALSE(AnsiCodePage::Select("UTF-8"));
    EXPECT_FALSE(AnsiCodePage::Select("Shift_JIS"));
    // A refused name must leave the current page as it was.
    EXPECT_EQ(AnsiCodePage::Current().GetName(), "windows-1252");

    ASSERT_TRUE(AnsiCodePage::Select("windows-1251"));
    EXPECT_EQ(AnsiCodePage::Current().Decode(0xC6), char32_t(0x0416));  // Cyrillic Zhe
    EXPECT_EQ(AnsiCodePage::Current().Upper(0xE6), 0xC6);
    ASSERT_TRUE(AnsiCodePage::Select("windows-1252"));
    EXPECT_EQ(AnsiCodePage::Current().Decode(0xC6), char32_t(0x00C6));
}

TEST(AnsiConv, ConvertsLikeTheTableAndFailsStrictly)
{
    AnsiConv conv(Cp1252(), false);
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    const wxString text(all.data(), conv, all.size());
    ASSERT_EQ(text.length(), 255u);
    // Byte 0 was left out, so byte b sits at index b - 1.
    EXPECT_EQ(text[0x80 - 1], wxUniChar(0x20AC));
    const wxCharBuffer back = text.mb_str(conv);
    ASSERT_EQ(back.length(), all.size());
    EXPECT_EQ(std::string(back.data(), back.length()), all);

    const wxString cyrillic = wxString::FromUTF8("\xD0\x96");
    size_t len = 0;
    // Even a call that only asks for the size has to fail in strict mode.
    EXPECT_EQ(conv.FromWChar(nullptr, 0, cyrillic.wc_str(), 1), wxCONV_FAILED);
    const wxCharBuffer failed = conv.cWC2MB(cyrillic.wc_str(), 1, &len);
    EXPECT_EQ(len, 0u);

    AnsiConv lenient(Cp1252(), true);
    char out[2] = {};
    EXPECT_EQ(lenient.FromWChar(out, 2, cyrillic.wc_str(), 1), 1u);
    EXPECT_EQ(out[0], '?');
}

TEST(AnsiConv, NulTerminatedInputCountsTheTerminator)
{
    AnsiConv conv(Cp1252(), false);
    // Two letters and the terminator make 3, so room for 2 is refused below.
    EXPECT_EQ(conv.ToWChar(nullptr, 0, "ab"), 3u);
    wchar_t buf[3];
    EXPECT_EQ(conv.ToWChar(buf, 2, "ab"), wxCONV_FAILED);
    EXPECT_EQ(conv.ToWChar(buf, 3, "ab"), 3u);
    EXPECT_EQ(buf[2], L'\0');
}
