// Block texts: which texts a one-line field cannot hold, how the settings keep the last one, and
// which pairs a run gets from what the fields show. No window is opened.
#include "run/BlockText.h"

#include <clocale>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include "support/GuiTestSupport.h"

namespace {

// Reads the bytes as UTF-8 explicitly. The plain conversion from const char* depends on the
// current locale, which one of the tests changes.
wxString U8(const char* s)
{
    return wxString::FromUTF8(s);
}

// The count is of pieces, not characters: "&#10;" repeated 30 times is 150 characters long. A
// count of 0 gives an empty string.
wxString Repeat(const wxString& piece, size_t count)
{
    wxString out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Restores the character locale the test program had.
class CharLocale {
public:
    // Passing a null pointer only asks for the current locale. The answer is copied into a
    // std::string because the next setlocale call may overwrite the buffer it points to.
    explicit CharLocale(const char* name) : saved(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, name);
    }
    ~CharLocale() { std::setlocale(LC_CTYPE, saved.c_str()); }

private:
    std::string saved;
};

// One row of the table: a label for the failure message, the text, and whether it must count as a
// block text.
struct BlockCase {
    const char* what;
    wxString text;
    bool block;
};

} // namespace

TEST(BlockText, WhichTextsAFieldCannotHold)
{
    // The limit lies between 100 and 101 characters, counted as characters and not as bytes or
    // code units. Control and private-use characters make even a short text a block. The NUL is
    // joined in separately, since a plain literal would end at it.
    const BlockCase cases[] = {
        {"empty", wxString(), false},
        {"100 printable", Repeat("a", 100), false},
        {"101 printable", Repeat("a", 101), true},
        {"a line feed", "a\nb", true},
        {"a carriage return", "a\rb", true},
        {"a tab", "a\tb", true},
        {"a NUL", wxString("a") + wxUniChar(0) + "b", true},
        {"a C1 control", wxString("a") + wxUniChar(0x85) + "b", true},
        {"accented", U8("café"), false},
        {"blanks only", "   ", false},
        {"a no-break space", U8("a\u00A0b"), false},
        {"100 accented counted as characters, not bytes", Repeat(U8("é"), 100), false},
        {"100 outside the basic plane counted as characters", Repeat(U8("\U0001F600"), 100), false},
        {"101 outside the basic plane", Repeat(U8("\U0001F600"), 101), true},
        {"Greek and Cyrillic", U8("Ωμέγα Жук"), false},
        {"private use", wxString(wxUniChar(0xE000)), true},
    };
    for (const BlockCase& c : cases)
        EXPECT_EQ(IsBlockText(c.text), c.block) << c.what;
}

TEST(BlockText, RuleIsTheSameUnderEveryLocale)
{
    // Under "C" the C library calls every non-ASCII character unprintable.
    for (const char* locale : {"C", "C.UTF-8"}) {
        // Created anew in each round, so the former locale is back before the next name is set.
        CharLocale scoped(locale);
        EXPECT_FALSE(IsBlockText(U8("café"))) << locale;
        EXPECT_FALSE(IsBlockText(U8("Ωμέγα"))) << locale;
        // The line end must be noticed under both locales too, so the test does not pass by
        // answering false to everything.
        EXPECT_TRUE(IsBlockText(U8("café\r\n"))) << locale;
    }
}

TEST(BlockText, SettingValueTable)
{
    // An empty value means the text is not kept. The ampersand has to be escaped before the line
    // ends: done the other way round, "a\n" would first become "a&#10;" and then "a&#38;#10;".
    const struct {
        const char* what;
        wxString text;
        wxString value;
    } cases[] = {
        {"not a block text is not kept", "plain", ""},
        {"empty", "", ""},
        {"exactly 100 characters is not kept", Repeat("x", 100), ""},
        {"101 characters kept as they are", Repeat("x", 101), Repeat("x", 101)},
        {"line ends", "one\r\ntwo\n", "one&#13;&#10;two&#10;"},
        {"ampersand first", "a&b\n", "a&#38;b&#10;"},
        {"a literal entity", "x&#10;y\r", "x&#38;#10;y&#13;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBlockTextSetting(c.text), c.value) << c.what;
        // A text that is not kept cannot be recovered from an empty value, so the way back is
        // checked only for values that hold something.
        if (!c.value.empty()) {
            EXPECT_EQ(DecodeBlockTextSetting(c.value), c.text) << c.what;
        }
    }
}

TEST(BlockText, OlderValuesReadAsBefore)
{
    // Values written before "&" was escaped: only "&#38;" itself reads differently.
    EXPECT_EQ(DecodeBlockTextSetting("one&#13;&#10;two"), "one\r\ntwo");
    // An ampersand that starts no known code stays as it is.
    EXPECT_EQ(DecodeBlockTextSetting("a & b&#10;"), "a & b\n");
    // Neither of these two codes is decoded, so both must come back letter for letter.
    EXPECT_EQ(DecodeBlockTextSetting("&amp;&#9;"), "&amp;&#9;");
    EXPECT_EQ(DecodeBlockTextSetting(""), "");
}

TEST(BlockText, RoundTripsThroughTheSettingsFile)
{
    // These texts contain what a settings file could take for its own syntax: leading and trailing
    // blanks, backslashes, quotes, comment signs, section headings and key=value lines. Some also
    // contain literal codes such as "&#10;", which must not turn into line breaks.
    const wxString texts[] = {
        "first line\r\nsecond &#10; line\nthird &#13;&#38; & end",
        wxString("\r\n\r\n") + Repeat("&#10;", 30),
        Repeat(U8("caf\u00E9 \U0001F600 "), 20) + " trailing blanks  ",
        "  leading\tand \\back\\slash\\\r\n\"quoted\"\n#not a comment",
        "[section]\r\nkey=value\r\n",
    };
    for (const wxString& text : texts) {
        // A text that is no block would be stored as an empty value, and the comparison at the end
        // would then fail for the wrong reason.
        ASSERT_TRUE(IsBlockText(text)) << text;
        qmtest::ScopedTestConfig settings;
        settings.Config().Write("Binary Search", EncodeBlockTextSetting(text));
        // The configuration object keeps changes in memory until it is flushed, and the second
        // object reads only the file.
        ASSERT_TRUE(settings.Config().Flush());
        // What the next start reads: a fresh configuration object over the same file.
        wxFileConfig again("Quillmark", "", settings.Path(), "", wxCONFIG_USE_LOCAL_FILE);
        wxString stored;
        ASSERT_TRUE(again.Read("Binary Search", &stored));
        // The value must already be on a single line when read back, before decoding puts the line
        // breaks in again.
        EXPECT_EQ(stored.Find('\n'), wxNOT_FOUND);
        EXPECT_EQ(stored.Find('\r'), wxNOT_FOUND);
        EXPECT_EQ(DecodeBlockTextSetting(stored), text);
    }
}

namespace {

// A pair of its own with held texts, and a list of three pairs of which the middle one is ignored.
// ChooseRunPairs returns plain pointers into these objects, so the fixture must outlive the
// result.
struct PairsFixture {
    PairsFixture()
    {
        own.searchText = "held search";
        own.replaceText = "held replace";
        for (const char* name : {"one", "two", "three"}) {
            list.push_back(std::make_unique<CStringPair>());
            list.back()->searchText = name;
        }
        list[1]->ignored = true;
    }
    CStringPair own;
    CStringPairArray list;
};

// A field showing exactly this text leaves the matching text of the own pair as it was.
const wxString block = "...\t";
// It ends with the same characters as the block marker, so markers have to be compared as a whole;
// matching the end alone would confuse the two.
const wxString batch = "<><><>...\t";

} // namespace

TEST(BlockText, BothFieldsShowingTheBatchMarkerRunTheList)
{
    PairsFixture f;
    const std::vector<CStringPair*> pairs = ChooseRunPairs(f.own, f.list, batch, batch, block, batch);
    // "one" and "three" remain in list order, while the ignored "two" is left out.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], f.list[0].get());
    EXPECT_EQ(pairs[1], f.list[2].get());
    // In a list run the markers must not be written into the own pair as if they were typed text.
    EXPECT_EQ(f.own.searchText, "held search");
    EXPECT_EQ(f.own.replaceText, "held replace");
}

TEST(BlockText, OwnPairTable)
{
    // A field's text replaces the held one unless the field shows the block marker. The batch
    // marker in one field alone is ordinary text. With an empty block marker, an emptied field
    // really clears the held text.
    const struct {
        const char* what;
        wxString search, replace, blockMarker, batchMarker;
        wxString expectSearch, expectReplace;
    } cases[] = {
        {"both fields taken", "find", "put", block, batch, "find", "put"},
        {"search shows the block marker", block, "put", block, batch, "held search", "put"},
        {"replace shows the block marker", "find", block, block, batch, "find", "held replace"},
        {"both show the block marker", block, block, block, batch, "held search", "held replace"},
        {"only one shows the batch marker", batch, "put", block, batch, batch, "put"},
        {"an emptied field with an empty block marker", "find", "", "", batch, "find", ""},
    };
    for (const auto& c : cases) {
        // ChooseRunPairs writes into the own pair, so every row starts from fresh held texts.
        PairsFixture f;
        const std::vector<CStringPair*> pairs =
            ChooseRunPairs(f.own, f.list, c.search, c.replace, c.blockMarker, c.batchMarker);
        ASSERT_EQ(pairs.size(), 1u) << c.what;
        // Compares addresses: the result must be the own pair itself, not a copy.
        EXPECT_EQ(pairs[0], &f.own) << c.what;
        EXPECT_EQ(f.own.searchText, c.expectSearch) << c.what;
        EXPECT_EQ(f.own.replaceText, c.expectReplace) << c.what;
    }
    // Two empty fields never stand for an empty batch marker.
    PairsFixture f;
    // Both fields equal the empty batch marker here. Comparing alone would choose the list and
    // give two pairs, but one is expected.
    const std::vector<CStringPair*> pairs = ChooseRunPairs(f.own, f.list, "", "", block, "");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], &f.own);
}
