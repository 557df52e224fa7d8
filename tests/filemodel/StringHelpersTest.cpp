#include "filemodel/StringHelpers.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string B(const char* s, size_t n) { return std::string(s, n); }
wxString U8(const char* s) { return wxString::FromUTF8(s); }
wxString W(std::initializer_list<char32_t> chars)
{
    std::wstring w;
    for (char32_t c : chars) w += wchar_t(c);
    return wxString(w);
}

}  // namespace

// ---- conversions ----

TEST(TextConversion, NulHandlingPerForm)
{
    wxString out;
    EXPECT_EQ(BytesToWide("a\0b", 3, out, TextFormAnsi), 3);
    EXPECT_EQ(out, "a");
    EXPECT_EQ(BytesToWide("a\0b", 3, out, TextFormUtf8), 3);
    EXPECT_EQ(out, "a");
    EXPECT_EQ(BytesToWide("a\0\0\0b\0", 3, out, TextFormUtf16LE), 6);
    EXPECT_EQ(out, wxString(L"a\0b", 3));
    EXPECT_EQ(BytesToWide("\0a\0\0\0b", 3, out, TextFormUtf16BE), 6);
    EXPECT_EQ(out, wxString(L"a\0b", 3));
    // -1 with UTF-16: up to the first NUL unit.
    EXPECT_EQ(BytesToWide("h\0i\0\0\0x\0", -1, out, TextFormUtf16LE), 4);
    EXPECT_EQ(out, "hi");
    EXPECT_EQ(BytesToWide("abc", 0, out, TextFormAnsi), 0);
    EXPECT_TRUE(out.empty());
}

TEST(TextConversion, CountOfZeroOrLessGivesNoBytes)
{
    std::string bytes = "stale";
    EXPECT_EQ(WideToBytes("abc", 0, bytes, TextFormUtf8), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(WideToBytes("abc", -3, bytes, TextFormAnsi), -3);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(WideToBytes("abc", 2, bytes, TextFormUtf16LE), 4);
    EXPECT_EQ(bytes, B("a\0b\0", 4));
}

TEST(TextConversion, EmojiAndLoneSurrogatesRoundTripByteForByte)
{
    struct Case {
        int32_t form;
        std::string bytes;
        wxString text;
    } cases[] = {
        {TextFormUtf16LE, B("\x3D\xD8\x00\xDE", 4), W({0x1F600})},
        {TextFormUtf16BE, B("\xD8\x3D\xDE\x00", 4), W({0x1F600})},
        {TextFormUtf8, "\xF0\x9F\x98\x80", W({0x1F600})},
        {TextFormUtf16LE, B("x\0\x00\xD8y\0", 6), W({'x', 0xD800, 'y'})},
        {TextFormUtf16LE, B("\x00\xDC\x3D\xD8", 4), W({0xDC00, 0xD83D})},  // reversed pair
        {TextFormUtf16BE, B("\xDB\xFF", 2), W({0xDBFF})},
        {TextFormUtf8, "\xED\xA0\x80", W({0xD800})},
    };
    for (const Case& c : cases) {
        wxString text;
        StringToWide(c.bytes, text, c.form);
        EXPECT_EQ(text, c.text) << "form " << c.form;
        std::string bytes;
        EXPECT_EQ(WideToBytes(text, bytes, c.form), int64_t(c.bytes.size()));
        EXPECT_EQ(bytes, c.bytes) << "form " << c.form;
    }
}

TEST(TextConversion, EveryAnsiByteRoundTripsInAnsiAndBinaryForms)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);  // a NUL would cut the text
    for (int32_t form : {int32_t(TextFormAnsi), int32_t(TextFormBinary), int32_t(7)}) {
        wxString text;
        EXPECT_EQ(StringToWide(all, text, form), 255);
        ASSERT_EQ(text.length(), 255u);
        std::string back;
        WideToBytes(text, back, form);
        EXPECT_EQ(back, all) << "form " << form;
    }
    std::string zero;
    wxString text = wxString(L"\0", 1);
    WideToBytes(text, zero, TextFormBinary);
    EXPECT_EQ(zero, B("\0", 1));
}

TEST(TextConversion, AnsiWritesQuestionMarkForMissingCharacters)
{
    std::string bytes;
    EXPECT_EQ(WideToBytes(U8("\xD0\x96\xC3\xA9"), bytes, TextFormAnsi), 2);
    EXPECT_EQ(bytes, "?\xE9");
}

TEST(TextConversion, WideLengthCountsWhatTheDecoderProduces)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(rng() % 32, '\0');
        for (char& c : bytes) c = char(1 + rng() % 255);
        if (round % 3 == 0)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) bytes[i + 1] = char(0xD8 + rng() % 8);  // surrogates
        for (int32_t form : {TextFormAnsi, TextFormUtf16LE, TextFormUtf16BE, TextFormUtf8}) {
            wxString text;
            const int64_t count = IsUtf16Form(form) ? int64_t(bytes.size() / 2) : int64_t(bytes.size());
            BytesToWide(bytes.data(), count, text, form);
            const int64_t byteCount = IsUtf16Form(form) ? count * 2 : count;
            EXPECT_EQ(GetWideLength(bytes.data(), byteCount, form), int64_t(text.length())) << "form " << form;
        }
    }
    EXPECT_EQ(GetWideLength("\x3D\xD8\x00\xDE", 4, TextFormUtf16LE), 1);
    EXPECT_EQ(GetWideLength("\xC3\xA9\xFF", 3, TextFormUtf8), 2);
    EXPECT_EQ(GetWideLength("abc", 3, TextFormBinary), 3);
}

// The conversions decode in pieces and take ASCII eight bytes at a time; whatever stands at a
// piece's or a word's edge (a sequence, a pair, an invalid byte, a NUL) must decode as it does
// one character at a time.
TEST(TextConversion, PieceAndWordEdgesDecodeAsOneCharacterAtATime)
{
    const std::string tails[] = {"",          "\xC3\xA9",      "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
                                 "\xE2\x82",  "\x80\x80",     "\xFF",         "\xED\xA0\x80",     std::string(1, '\0'),
                                 "\xC3\xA9x", "\xF0\x9F\x98"};
    std::mt19937 rng(7);
    for (size_t lead : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 252u, 253u, 254u, 255u, 256u, 257u, 511u}) {
        for (const std::string& tail : tails) {
            for (int filler = 0; filler < 3; ++filler) {
                std::string bytes(lead, 'a');
                bytes += tail;
                for (int k = 0; k < 300; ++k) bytes += filler == 0 ? 'b' : char(0x80 + rng() % 0x80);
                SCOPED_TRACE(testing::Message() << lead << " " << filler);

                // UTF-8: the text up to the first NUL, the count over every byte.
                std::wstring expected, whole;
                size_t chars = 0;
                bool cut = false;
                for (size_t i = 0; i < bytes.size(); ++chars) {
                    size_t len;
                    const char32_t c = DecodeUtf8Char(bytes.data() + i, bytes.size() - i, &len);
                    if (c == 0) cut = true;
                    if (!cut) expected += wchar_t(c);
                    whole += wchar_t(c);
                    i += len;
                }
                // The whole-text conversion keeps NULs; over 512 bytes it decodes into the heap.
                EXPECT_EQ(Utf8ToWx(bytes.data(), bytes.size()).ToStdWstring(), whole);
                EXPECT_EQ(CountUtf8Chars(bytes.data(), bytes.size()), chars);
                wxString out;
                EXPECT_EQ(BytesToWide(bytes.data(), int64_t(bytes.size()), out, TextFormUtf8), int64_t(chars));
                EXPECT_EQ(out.ToStdWstring(), expected);
                EXPECT_EQ(GetWideLength(bytes.data(), int64_t(bytes.size()), TextFormUtf8), int64_t(chars));

                // UTF-16 in both byte orders, the same text as units (lone surrogates kept).
                const std::u16string units = Utf8ToUtf16(bytes.data(), bytes.size());
                for (bool bigEndian : {false, true}) {
                    std::string wide;
                    AppendUtf16Bytes(wide, units.data(), units.size(), bigEndian);
                    const int form = bigEndian ? TextFormUtf16BE : TextFormUtf16LE;
                    wxString w;
                    EXPECT_EQ(BytesToWide(wide.data(), int64_t(units.size()), w, form), int64_t(wide.size()));
                    EXPECT_EQ(w, Utf16ToWx(units));
                    EXPECT_EQ(GetWideLength(wide.data(), int64_t(wide.size()), form),
                              int64_t(CountUtf16Chars(units.data(), units.size())));
                }
            }
        }
    }
}

// A pair whose high unit ends a piece of 256 units, and a high unit there followed by another pair.
TEST(TextConversion, Utf16PairsAcrossPieceEdges)
{
    for (size_t lead : {254u, 255u, 256u}) {
        for (const std::u16string& tail : {std::u16string(u"\xD83D\xDE00z"), std::u16string(u"\xD83D\xD83D\xDE00"),
                                           std::u16string(u"\xDE00\xD83Dz"), std::u16string(u"\xD83D")}) {
            std::u16string units(lead, u'a');
            units += tail;
            std::string bytes;
            AppendUtf16Bytes(bytes, units.data(), units.size(), false);
            wxString out;
            BytesToWide(bytes.data(), int64_t(units.size()), out, TextFormUtf16LE);
            EXPECT_EQ(out, Utf16ToWx(units)) << lead;
        }
    }
}

TEST(TextConversion, InPlaceUtfConversions)
{
    std::string s = B("\xC3\xA9x\0tail", 8);
    EXPECT_EQ(Utf8ToUtf16InPlace(s), 2);
    EXPECT_EQ(s, B("\xE9\0x\0", 4));
    EXPECT_EQ(Utf16ToUtf8InPlace(s), 3);
    EXPECT_EQ(s, "\xC3\xA9x");
    s = "z";
    EXPECT_EQ(Utf16ToUtf8InPlace(s), 0);
    EXPECT_TRUE(s.empty());
    s = B("\x00\xD8", 2);  // a lone surrogate survives the trip
    Utf16ToUtf8InPlace(s);
    Utf8ToUtf16InPlace(s);
    EXPECT_EQ(s, B("\x00\xD8", 2));
}

TEST(TextConversion, ByteSwaps)
{
    std::string s = "abcde";
    SwapBytes16(s);
    EXPECT_EQ(s, "badce");
    std::u16string w = {0x1234, 0x00FF};
    SwapWideByteOrder(w);
    EXPECT_EQ(w, (std::u16string{0x3412, 0xFF00}));
}

// ---- case folding ----

TEST(CaseFolding, Windows1252Bytes)
{
    std::string s = "\xE9t\xE9 \xFF";
    MakeUpperAnsi(s);
    EXPECT_EQ(s, "\xC9T\xC9 \x9F");
    MakeLowerAnsi(s);
    EXPECT_EQ(s, "\xE9t\xE9 \xFF");
    s = B("a\0\xE9", 3);
    MakeUpperBytes(s);
    EXPECT_EQ(s, B("A\0\xC9", 3));
}

TEST(CaseFolding, Utf8KeepsNulAndInvalidBytes)
{
    struct Case {
        std::string in, upper;
    } cases[] = {
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
        {B("\xC3\xA9\0\xC3\xA9", 5), B("\xC3\x89\0\xC3\x89", 5)},   // the NUL and what follows stay
        {"\xFF\xC3\xA9\xC3", "\xFF\xC3\x89\xC3"},                  // invalid bytes untouched
        {"\xC5\xBF", "S"},                                         // long s: the length changes
        {"\xE1\xBC\x80", "\xE1\xBC\x88"},                          // Greek alpha with psili
        {"\xC3\xBF", "\xC5\xB8"},                                  // ÿ -> Ÿ
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                  // Deseret
        {"\xED\xA0\x80x", "\xED\xA0\x80X"},                        // a lone surrogate stays
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(MakeUpperUtf8(s), int64_t(c.upper.size()));
        EXPECT_EQ(s, c.upper);
    }
    std::string s = B("\xC3\x89\0\xC5\xB8", 5);
    MakeLowerUtf8(s);
    EXPECT_EQ(s, B("\xC3\xA9\0\xC3\xBF", 5));
}

TEST(CaseFolding, Utf16Units)
{
    std::string s = B("\xE9\x00z\x00\x3D\xD8\x00\xDE\x00\x00!", 11);
    MakeUpperUtf16(s);
    EXPECT_EQ(s, B("\xC9\x00Z\x00\x3D\xD8\x00\xDE\x00\x00!", 11));
    std::u16string w = {0x436, u'a', 0xD801, 0xDC28};
    MakeUpperWide(w);
    EXPECT_EQ(w, (std::u16string{0x416, u'A', 0xD801, 0xDC28}));  // units alone: the pair stays
}

TEST(CaseFolding, SharedUtf8FoldKeepsEveryBytePosition)
{
    EXPECT_EQ(FoldUtf8Char(0xE9), char32_t(0xC9));
    EXPECT_EQ(FoldUtf8Char(0x1F00), char32_t(0x1F08));
    EXPECT_EQ(FoldUtf8Char(0x17F), char32_t(0x17F));   // its capital S is one byte
    EXPECT_EQ(FoldUtf8Char(0x131), char32_t(0x131));   // dotless i: capital I is one byte
    EXPECT_EQ(FoldUtf8Char(0x23A5), char32_t(0x23A5));  // not a letter
    std::string s = "\xC5\xBF\xC3\xA9\xE1\xBC\x80\xFFq";
    FoldUtf8InPlace(s);
    EXPECT_EQ(s, "\xC5\xBF\xC3\x89\xE1\xBC\x88\xFFQ");

    EXPECT_TRUE(Utf8CharsEqualFolded("\xE1\xBC\x80", "\xE1\xBC\x88", 3, false));
    EXPECT_FALSE(Utf8CharsEqualFolded("\xE1\xBC\x80", "\xE1\xBC\x88", 3, true));
    EXPECT_TRUE(Utf8CharsEqualFolded("\xD0\xB6", "\xD0\x96", 2, false));
    EXPECT_FALSE(Utf8CharsEqualFolded("\xC5\xBF", "S\xBF", 2, false));
}

TEST(CaseFolding, LiteralUnderTheSharedFold)
{
    std::string pattern = "\xE1\xBC\x80x\xC3\xA9\xC5\xBF";  // ἀxéſ
    FoldUtf8InPlace(pattern);
    const std::string same = "\xE1\xBC\x88X\xC3\x89\xC5\xBF";
    EXPECT_TRUE(CompareUtf8Folded(pattern, same.data(), same.size()));
    const std::string longS = "\xE1\xBC\x88X\xC3\x89S\xBF";  // S plus a stray byte is not ſ
    EXPECT_FALSE(CompareUtf8Folded(pattern, longS.data(), longS.size()));
    const std::string shorter = "\xE1\xBC\x88X\xC3";
    EXPECT_FALSE(CompareUtf8Folded(pattern, shorter.data(), shorter.size()));
    // A stray lead byte only matches itself.
    EXPECT_TRUE(CompareUtf8Folded("\xC3", "\xC3", 1));
    EXPECT_FALSE(CompareUtf8Folded("\xC3", "\xE3", 1));
}

TEST(CaseFolding, Utf8SetMembershipTakesWholeCharacters)
{
    const std::string set = "a\xC3\xA9\xE2\x82\xAC";  // a, é, euro
    EXPECT_EQ(FindUtf8CharInSet(set, "\xC3\xA9x", 3, true), 2);
    EXPECT_EQ(FindUtf8CharInSet(set, "\xC3\x89", 2, false), 2);
    EXPECT_EQ(FindUtf8CharInSet(set, "\xC3\x89", 2, true), 0);
    EXPECT_EQ(FindUtf8CharInSet(set, "\xE2\x82\xAC", 3, true), 3);
    EXPECT_EQ(FindUtf8CharInSet(set, "A", 1, false), 1);
    EXPECT_EQ(FindUtf8CharInSet(set, "\xA9", 1, true), 0);   // a stray byte of é is not é
    EXPECT_EQ(FindUtf8CharInSet(set, "\xC3", 1, false), 0);  // nor is its lead byte alone
    EXPECT_EQ(FindUtf8CharInSet("\xA9", "\xA9", 1, true), 1);
    EXPECT_EQ(FindUtf8CharInSet(set, "", 0, true), 0);
}

// ---- comparison ----

TEST(Comparison, CompareFolded)
{
    std::string pattern = "\xC3\x89T\xC3\x89";  // ÉTÉ
    EXPECT_TRUE(CompareFolded(pattern, "\xC3\xA9t\xC3\xA9", 5, true));
    EXPECT_FALSE(CompareFolded(pattern, "\xC3\xA9t\xC3\xA9", 4, true));
    // Three-byte characters compare exactly here.
    EXPECT_FALSE(CompareFolded("\xE1\xBC\x88", "\xE1\xBC\x80", 3, true));
    EXPECT_TRUE(CompareFolded("\xE1\xBC\x88", "\xE1\xBC\x88", 3, true));
    // Ú and Ê differ although Windows-1252 folds their second bytes (š -> Š) onto each other.
    EXPECT_FALSE(CompareFolded("\xC3\x8A", "\xC3\x9A", 2, true));
    // Without UTF-8 every byte folds by the code page.
    EXPECT_TRUE(CompareFolded("\xC9T\x8A", "\xE9t\x9A", 3, false));
    EXPECT_FALSE(CompareFolded("ABC", "abd", 3, false));
}

TEST(Comparison, CharsEqualFoldedFoldsTwoByteCharactersOnly)
{
    EXPECT_TRUE(CharsEqualFolded("\xC3\x89", "\xC3\xA9", 2, false));
    EXPECT_FALSE(CharsEqualFolded("\xC3\x89", "\xC3\xA9", 2, true));
    EXPECT_TRUE(CharsEqualFolded("\xD0\x96", "\xD0\xB6", 2, false));
    EXPECT_FALSE(CharsEqualFolded("\xE1\xBC\x88", "\xE1\xBC\x80", 3, false));
    EXPECT_TRUE(CharsEqualFolded("\xE1\xBC\x88", "\xE1\xBC\x88", 3, true));
    EXPECT_FALSE(CharsEqualFolded("Aa", "aa", 2, false));  // ASCII bytes are not a character
}

TEST(Comparison, CompareNoCaseAnsiIsAsciiOnly)
{
    EXPECT_EQ(CompareNoCaseAnsi("ReadMe.TXT", "readme.txt"), 0);
    EXPECT_LT(CompareNoCaseAnsi("abc", "abd"), 0);
    EXPECT_GT(CompareNoCaseAnsi("abcd", "abc"), 0);
    EXPECT_NE(CompareNoCaseAnsi("\xC9", "\xE9"), 0);
    EXPECT_EQ(CompareNoCaseAnsi(B("ab\0x", 4), "AB"), 0);
}

TEST(Comparison, ReplaceAllCount)
{
    struct Case {
        wxString text, oldText, newText;
        bool exact;
        wxString result;
        int count;
    } cases[] = {
        {"aAa", "a", "b", false, "bbb", 3},
        {"aAa", "a", "b", true, "bAb", 2},
        {"aaaa", "aa", "x", true, "xx", 2},
        {"abc", "", "x", false, "abc", 0},  // an empty old text would never end
        {U8("\xC3\xA9t\xC3\xA9"), U8("\xC3\x89"), "e", false, "ete", 2},
        {"none", "z", "y", false, "none", 0},
        {"abab", "ab", "", true, "", 2},
    };
    for (const Case& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(ReplaceAllCount(text, c.oldText, c.newText, c.exact), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(Comparison, RemoveCharacters)
{
    wxString out;
    RemoveCharacters(out, "a b\tc d", 5, " \t");
    EXPECT_EQ(out, "abc");
    RemoveCharacters(out, "a b", -1, " ");
    EXPECT_EQ(out, "ab");
    RemoveCharacters(out, "xyz", 10, "");
    EXPECT_EQ(out, "xyz");
}

// ---- matcher tests ----

TEST(MatcherTests, FindCharInSet)
{
    EXPECT_EQ(FindCharInSet("ABC", "b", 1, false, false), 1);
    EXPECT_EQ(FindCharInSet("ABC", "b", 1, true, false), 0);
    EXPECT_EQ(FindCharInSet("\xC9", "\xE9", 1, false, false), 1);
    EXPECT_EQ(FindCharInSet("x\xC3\x89", "\xC3\xA9", 2, false, true), 2);
    EXPECT_EQ(FindCharInSet("x\xC3\x89", "\xC3\xA9", 2, true, true), 0);
    EXPECT_EQ(FindCharInSet("x\xC3\xA9", "\xC3\xA9", 1, true, true), 1);  // incomplete: a lone byte
    EXPECT_EQ(FindCharInSet("ABC", "", 0, false, false), 0);
}

TEST(MatcherTests, FindPrevCharInSet)
{
    const char text[] = "x\xC3\xA9";
    EXPECT_EQ(FindPrevCharInSet("\xC3\x89", text + 2, 3, false, true), 2);
    EXPECT_EQ(FindPrevCharInSet("\xC3\x89", text + 2, 1, false, true), 0);  // the lead byte is out of reach
    EXPECT_EQ(FindPrevCharInSet("X", text, 1, false, true), 1);
    // A character that ends before the position is not the previous character.
    const char twice[] = "\xC3\xA9\xA9";
    EXPECT_EQ(FindPrevCharInSet("\xC3\xA9", twice + 2, 3, true, true), 0);
}

TEST(MatcherTests, IsWordChar)
{
    EXPECT_TRUE(IsWordChar('a'));
    EXPECT_TRUE(IsWordChar('_'));
    EXPECT_TRUE(IsWordChar(0xE9));
    EXPECT_FALSE(IsWordChar('-'));
    EXPECT_FALSE(IsWordChar(0xFFE9));  // what a widened signed byte would have given
}

// ---- UTF-8 structure ----

TEST(Utf8Structure, CharLength)
{
    struct Case {
        std::string bytes;
        int64_t avail;
        int length;
    } cases[] = {
        {"\xC3", 1, 1},
        {"\xC3\xA9", 2, 2},
        {"\xE2\x82\xAC", 3, 3},
        {"\xE2\x82\xAC", 2, 1},
        {"\xF8\x80\x80\x80", 4, 4},
        {"\xF0\x9F\x98\x80", 4, 4},
        {"\xA9", 1, 1},
        {B("\0", 1), 1, 1},
        {"a", 0, 1},
        {"\xC3x", 2, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetUtf8CharLength(c.bytes.data(), c.avail), c.length) << c.bytes;
}

TEST(Utf8Structure, SkipToSequence)
{
    EXPECT_EQ(SkipToUtf8Sequence("\x82\xAC\xC3\xA9", 4), 2);
    EXPECT_EQ(SkipToUtf8Sequence("abc", 3), 0);
    EXPECT_EQ(SkipToUtf8Sequence("\xA9\xA9", 2), 2);
    EXPECT_EQ(SkipToUtf8Sequence("\xA9\xC3", 2), 2);
    EXPECT_EQ(SkipToUtf8Sequence("\xA9\0\xA9", 3), 1);
}

// ---- escape-aware searches over every string type ----

template <class S>
class EscapeAwareSearch : public ::testing::Test {};
using StringTypes = ::testing::Types<std::string, std::u16string, wxString>;
TYPED_TEST_SUITE(EscapeAwareSearch, StringTypes);

namespace {

template <class S>
S Make(const char* ascii)
{
    S s;
    for (; *ascii; ++ascii) s += typename S::value_type(*ascii);
    return s;
}
template <>
wxString Make<wxString>(const char* ascii)
{
    return wxString(ascii);
}

template <class S>
struct SetOf;
template <>
struct SetOf<std::string> {
    static const char* Get(const char* s) { return s; }
};
template <>
struct SetOf<std::u16string> {
    static const char16_t* Get(const char* s)
    {
        static thread_local std::u16string buf;
        buf.assign(s, s + std::char_traits<char>::length(s));
        return buf.c_str();
    }
};
template <>
struct SetOf<wxString> {
    static const wchar_t* Get(const char* s)
    {
        static thread_local std::wstring buf;
        buf.assign(s, s + std::char_traits<char>::length(s));
        return buf.c_str();
    }
};

int64_t GroupEnd(const std::string& s) { return FindGroupEnd(s); }
int64_t GroupEnd(const std::u16string& s) { return FindGroupEndWide(s); }
int64_t GroupEnd(const wxString& s) { return FindGroupEndWide(s); }

}  // namespace

TYPED_TEST(EscapeAwareSearch, FirstOfSet)
{
    using S = TypeParam;
    EXPECT_EQ(FindFirstOfSet(Make<S>("ab(c"), SetOf<S>::Get("([")), 2);
    EXPECT_EQ(FindFirstOfSet(Make<S>("abc"), SetOf<S>::Get("([")), -1);
    EXPECT_EQ(FindFirstOfSet(Make<S>("abc"), SetOf<S>::Get("")), -1);
}

TYPED_TEST(EscapeAwareSearch, FirstUnescaped)
{
    using S = TypeParam;
    struct Case {
        const char* text;
        int64_t index;
    } cases[] = {
        {"\\((", 2}, {"\\\\((", 2}, {"\\\\\\((", 4}, {"(", 0}, {"", -1}, {"\\(", -1}, {"ab|c", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindFirstUnescapedOf(Make<S>(c.text), SetOf<S>::Get("(|")), c.index) << c.text;
        EXPECT_EQ(FindFirstUnescaped(Make<S>(c.text), SetOf<S>::Get("(|")), c.index) << c.text;
    }
}

TYPED_TEST(EscapeAwareSearch, BracketPair)
{
    using S = TypeParam;
    using Ch = typename std::conditional<std::is_same<S, wxString>::value, wchar_t, typename S::value_type>::type;
    struct Case {
        const char* text;
        int64_t first, end;
    } cases[] = {
        {"x(a(b)c)d", 1, 8}, {"\\(a(b)", 3, 6}, {"(a\\)b)", 0, 6}, {"(a(b)", 0, -1}, {"abc", -1, -1}, {"a)(b)", 2, 5},
    };
    for (const Case& c : cases) {
        int64_t first = 99, end = 99;
        FindBracketPair(Make<S>(c.text), Ch('('), Ch(')'), &first, &end);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TYPED_TEST(EscapeAwareSearch, GroupEnd)
{
    using S = TypeParam;
    struct Case {
        const char* text;
        int64_t end;
    } cases[] = {
        {"!(a|b)c", 6}, {"abc", 0}, {"a", -1}, {"", -1}, {"(ab", -1}, {"+[a-z]x", 6}, {"[(]x", 3}, {"+[(]", 4}, {"(a[)", 4}, {"x\\(a)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupEnd(Make<S>(c.text)), c.end) << c.text;
}

TEST(CompareFoldedWide, FoldsEachUnitOfTheText)
{
    const std::u16string pattern = {0xC9, u'T', 0x416};  // already upper-cased
    const std::u16string text = {0xE9, u't', 0x436};
    EXPECT_TRUE(CompareFoldedWide(pattern, text.data(), text.size()));
    EXPECT_FALSE(CompareFoldedWide(pattern, text.data(), 2));
    const unsigned char le[] = {0xE9, 0x00, 't', 0x00, 0x36, 0x04};
    const unsigned char be[] = {0x00, 0xE9, 0x00, 't', 0x04, 0x36};
    EXPECT_TRUE(CompareFoldedWide(pattern, le, 3, false));
    EXPECT_TRUE(CompareFoldedWide(pattern, be, 3, true));
    EXPECT_FALSE(CompareFoldedWide(pattern, le, 3, true));
    const std::u16string other = {0xE9, u't', 0x161};  // š must not pass for Ж
    EXPECT_FALSE(CompareFoldedWide(pattern, other.data(), other.size()));
}
