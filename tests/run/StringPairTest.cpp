/*
 * Tests a search and replace pair: how its switches rewrite the two texts, how it is copied and
 * stored, and how it hands out searchers. PreparePatterns changes the caller's strings and decides
 * whether the pattern engine is needed. Searchers come from searchBytes instead, are built on
 * first request and stay in their slot until FreeSearchers. They also depend on the global flag
 * set by SetMatchCase, so the tests that run a search set it before the first one.
 */
#include "run/StringPair.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include "filemodel/StringHelpers.h"
#include "filemodel/TextForm.h"
#include "search/EngineState.h"
#include "search/Searcher.h"
#include "RunTestSupport.h"

namespace {

// The switches and the two texts are input. usePattern is the value usePatternEngine must have
// after PreparePatterns, and the last two fields are the rewritten texts.
struct PrepareCase {
    const char* name;
    bool regex, whitespace, html;
    const char* search;
    const char* replace;
    bool usePattern;
    const char* expectedSearch;
    const char* expectedReplace;
};

// The stored whitespace set as it appears in a rewritten pattern.
#define WS "+[ \\t\\r\\n]"
// In the HTML rows &, < and é in the search text all become this same pattern, while the replace
// text gets the character's own entity, such as &lt; for <.
#define HTML_ENTITY "&+1-6[0-9a-zA-Z];"

// Searches bytes (given in the form's byte order) with the pair's searcher for the form; returns
// the match end and the matched bytes.
int64_t SearchWith(CStringPair& pair, int form, const std::string& bytes, std::string* match = nullptr)
{
    // Two zero bytes follow the text, enough for one UTF-16 terminator. The sizes passed to Search
    // leave them out.
    std::string buffer = bytes + std::string(2, '\0');
    int64_t lastLinePos = -1, lineCount = 0;
    CSearcher* searcher = pair.GetSearcher(form);
    const int64_t end = searcher->Search(buffer.data(), int64_t(bytes.size()), int64_t(bytes.size()), 0, 0,
                                         &lastLinePos, &lineCount, true);
    // A negative end means no match, and the caller's string is then left as it was.
    if (match && end >= 0) searcher->GetMatch(*match);
    return end;
}

std::string Bytes(const wxString& text, int form)
{
    std::string out;
    WideToBytes(text, out, form);
    return out;
}

}  // namespace

// Every combination of the three switches, with texts that show what each step does.
TEST(StringPair, PreparePatternsTable)
{
    // The value mixes characters that are special on different sides. In the regex row the search
    // text gets its brackets escaped and the replace text its %, < and >. The < typed after the
    // variable stays bare, so only the inserted value is escaped.
    setenv("QM_PAIR_TEST", "50%<x>[y]", 1);
    const PrepareCase cases[] = {
        // Literal pairs.
        {"literal", false, false, false, "a b+c", "x<y>%", false, "a b+c", "x<y>%"},
        {"literal env", false, false, false, "%%ENVVAR=QM_PAIR_TEST%%", "%%envvar=QM_PAIR_TEST%%", false,
         "50%<x>[y]", "50%<x>[y]"},
        {"literal placeholders stay", false, false, false, "%%jxfile%%", "%%JXPATH%%", false, "%%jxfile%%",
         "%%JXPATH%%"},
        // Pattern language alone.
        {"regex", true, false, false, "+[0-9]", "[%1]", true, "+[0-9]", "[%1]"},
        {"regex lower-case placeholder", true, false, false, "x", "%%jxfile%%", true, "x",
         "\\%\\%JXFILE\\%\\%"},
        {"regex every placeholder", true, false, false, "x",
         "%%JXPATH%%%%JxFile%%%%JXFILEDATE%%%%JXFILETIME%%%%JXFILESIZE%%%%JXDATE%%%%JXTIME%%%%jxfound%%", true,
         "x",
         "\\%\\%JXPATH\\%\\%\\%\\%JXFILE\\%\\%\\%\\%JXFILEDATE\\%\\%\\%\\%JXFILETIME\\%\\%\\%\\%JXFILESIZE\\%\\%"
         "\\%\\%JXDATE\\%\\%\\%\\%JXTIME\\%\\%\\%\\%JXFOUND\\%\\%"},
        {"regex env escaped", true, false, false, "%%ENVVAR=QM_PAIR_TEST%%", "%%ENVVAR=QM_PAIR_TEST%%<", true,
         "50%<x>\\[y\\]", "50\\%\\<x\\>[y]<"},
        // Ignore Whitespace: escaped first, runs of whitespace become the set.
        {"whitespace", false, true, false, "a  b", "r%<", true, "a" WS "b", "r\\%\\<"},
        {"whitespace tab and line end", false, true, false, "a\t\r\nb c", "", true, "a" WS "b" WS "c", ""},
        {"whitespace escapes the rest", false, true, false, "(a) *b", "%1", true, "\\(a\\)" WS "\\*b", "\\%1"},
        {"whitespace none", false, true, false, "a+b", "r%<", false, "a+b", "r%<"},
        {"whitespace keeps placeholders literal", false, true, false, "a b", "%%jxfile%%", true, "a" WS "b",
         "\\%\\%jxfile\\%\\%"},
        {"whitespace over regex", true, true, false, "a+ b", "%1", true, "a\\+" WS "b", "\\%1"},
        {"whitespace regex none", true, true, false, "a+b", "%1", false, "a+b", "%1"},
        {"whitespace over html", false, true, true, "a &b", "<", true, "a" WS "&b", "\\<"},
        {"whitespace html none", false, true, true, "a&b", "<", false, "a&b", "<"},
        {"all three", true, true, true, "a [b]", "<%1>", true, "a" WS "\\[b\\]", "\\<\\%1\\>"},
        // HTML mode.
        {"html", false, false, true, "a&b", "x<y", true, "a" HTML_ENTITY "b", "x&lt;y"},
        {"html none still converts replace", false, false, true, "ab", "x<y", false, "ab", "x&lt;y"},
        {"html keeps pattern characters", false, false, true, "+[0-9]<", "%", true, "+[0-9]" HTML_ENTITY, "\\%"},
        {"html over regex", true, false, true, "a\xC3\xA9", "\xC3\xA9%1", true, "a" HTML_ENTITY, "&eacute;\\%1"},
        {"html regex none", true, false, true, "abc", "%%jxfile%%", false, "abc", "%%jxfile%%"},
    };
    // Ignore Whitespace wins over the other two switches: "a &b" keeps its & and "a+ b" gets its +
    // escaped. If the search text has nothing to rewrite, the pattern engine stays off even with
    // the regular expression switch on, as for "a+b" with both switches set.
    for (const auto& c : cases) {
        CStringPair pair;
        pair.regularExpression = c.regex;
        pair.ignoreWhitespace = c.whitespace;
        pair.htmlMode = c.html;
        // Starts as the opposite of the expected value, so the check passes only if
        // PreparePatterns sets it.
        pair.usePatternEngine = !c.usePattern;
        // The rows hold UTF-8 bytes, as in the é row, so they are decoded explicitly instead of
        // through the current locale.
        wxString search = wxString::FromUTF8(c.search);
        wxString replace = wxString::FromUTF8(c.replace);
        pair.PreparePatterns(search, replace);
        EXPECT_EQ(pair.usePatternEngine, c.usePattern) << c.name;
        EXPECT_EQ(search, wxString::FromUTF8(c.expectedSearch)) << c.name;
        EXPECT_EQ(replace, wxString::FromUTF8(c.expectedReplace)) << c.name;
        // The pair's own texts are never touched.
        EXPECT_TRUE(pair.searchText.empty());
    }
    // The variable belongs to the whole process and would otherwise still be set for later tests.
    unsetenv("QM_PAIR_TEST");
}

TEST(StringPair, RewriteWhitespaceCountsRuns)
{
    CStringPair pair;
    wxString text = " a  b\t";
    // The result counts runs, not characters: the text has four whitespace characters, but the two
    // blanks between a and b are one run, which gives 3.
    EXPECT_EQ(pair.RewriteWhitespace(text), 3);
    EXPECT_EQ(text, WS "a" WS "b" WS);
    text = "ab";
    EXPECT_EQ(pair.RewriteWhitespace(text), 0);
    EXPECT_EQ(text, "ab");

    // Another set goes into the pattern in its stored, escaped form.
    pair.whitespaceSet = "_\\t";
    // The set holds a backslash and a t, yet a real tab counts as a member. The underscore, tab
    // and underscore therefore form a single run.
    text = "a_\t_b";
    EXPECT_EQ(pair.RewriteWhitespace(text), 1);
    EXPECT_EQ(text, "a+[_\\t]b");
    pair.whitespaceSet = "_";
    text = "a__b";
    EXPECT_EQ(pair.RewriteWhitespace(text), 1);
    EXPECT_EQ(text, "a+[_]b");
}

TEST(StringPair, DefaultsAndDescription)
{
    CStringPair pair;
    EXPECT_TRUE(pair.caseSensitive);
    EXPECT_FALSE(pair.wholeWord || pair.regularExpression || pair.ignoreWhitespace || pair.htmlMode || pair.ignored);
    EXPECT_EQ(pair.operation, ReplaceHits);
    EXPECT_EQ(pair.repeatCount, 1);
    // The set is stored with escapes as written in a pattern, not as real tab and line-end
    // characters.
    EXPECT_EQ(pair.whitespaceSet, " \\t\\r\\n");
    pair.searchText = "Tom & Jerry";
    pair.replaceText = "a&&b";
    // Each & is doubled, which is how wxWidgets labels show a literal one, so the two in "a&&b"
    // become four.
    EXPECT_EQ(pair.GetDescription(), "Tom && Jerry | a&&&&b");
}

TEST(StringPair, CopyAndAssignmentCopyFieldsButNeverSearchers)
{
    CStringPair source;
    source.searchText = "find";
    source.replaceText = "put";
    source.caseSensitive = false;
    source.wholeWord = true;
    source.regularExpression = true;
    source.ignoreWhitespace = true;
    source.htmlMode = true;
    source.ignored = true;
    source.operation = ReplaceAddAtBottom;
    source.repeatCount = 4;
    source.comment = "note";
    source.searchBytes = "find";
    // The source gets a searcher before it is copied, so a copy that took over the pointer would
    // show up below.
    CSearcher* const held = source.GetSearcher(0);
    ASSERT_NE(held, nullptr);

    CStringPair copy(source);
    CStringPair assigned;
    // The target already has a searcher in another slot, so the assignment is tested on a pair
    // that is in use.
    CSearcher* const old = assigned.GetSearcher(3);
    ASSERT_NE(old, nullptr);
    assigned = source;
    for (const CStringPair* p : {&copy, &assigned}) {
        EXPECT_EQ(p->searchText, "find");
        EXPECT_EQ(p->replaceText, "put");
        EXPECT_FALSE(p->caseSensitive);
        EXPECT_TRUE(p->wholeWord && p->regularExpression && p->ignoreWhitespace && p->htmlMode && p->ignored);
        EXPECT_EQ(p->operation, ReplaceAddAtBottom);
        EXPECT_EQ(p->repeatCount, 4);
        EXPECT_EQ(p->comment, "note");
    }
    // The source keeps its searcher; each copy builds its own.
    EXPECT_EQ(source.GetSearcher(0), held);
    // All three pairs are alive here, so different addresses prove that the searchers are separate
    // objects.
    EXPECT_NE(copy.GetSearcher(0), held);
    EXPECT_NE(assigned.GetSearcher(0), held);
    EXPECT_NE(copy.GetSearcher(0), assigned.GetSearcher(0));

    const CStringPair& alias = assigned;
    // Source and target are the same object, and its fields must survive the assignment.
    assigned = alias;
    EXPECT_EQ(assigned.searchText, "find");
}

TEST(StringPair, SearcherIsBuiltOncePerSlot)
{
    CStringPair pair;
    pair.searchBytes = "abc";
    CSearcher* const ansi = pair.GetSearcher(0);
    EXPECT_EQ(pair.GetSearcher(0), ansi);
    // Binary and unknown forms share the 8-bit slot.
    EXPECT_EQ(pair.GetSearcher(4), ansi);
    EXPECT_EQ(pair.GetSearcher(77), ansi);
    // Building for a slot that is already filled returns the existing searcher, so pointers handed
    // out earlier stay valid.
    EXPECT_EQ(pair.BuildSearcher(0), ansi);
    CSearcher* const utf8 = pair.GetSearcher(3);
    EXPECT_NE(utf8, ansi);
    EXPECT_EQ(pair.GetSearcher(3), utf8);
}

TEST(StringPair, ConfigurationRoundTrip)
{
    TempFolder dir;
    const wxString file = dir.File("pair.cfg");
    // Across the four rows each switch is saved both on and off.
    struct {
        bool caseSensitive, wholeWord, regex, whitespace, html;
    } cases[] = {
        {true, false, false, false, false},
        {false, true, false, true, false},
        {false, false, true, false, true},
        {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        {
            // From the second round on, the file holds the previous round's values, so saving has
            // to overwrite them, including with off.
            auto config = LoadConfigFile(file);
            CStringPair pair;
            pair.caseSensitive = c.caseSensitive;
            pair.wholeWord = c.wholeWord;
            pair.regularExpression = c.regex;
            pair.ignoreWhitespace = c.whitespace;
            pair.htmlMode = c.html;
            // True saves the fields to the configuration, and false further down loads them from
            // it.
            pair.TransferConfig(config.get(), true);
            ASSERT_TRUE(SaveConfigFile(*config, file));
        }
        auto config = LoadConfigFile(file);
        CStringPair pair;
        // Each switch starts as the opposite of what was saved, so a match can only come from the
        // configuration.
        pair.caseSensitive = !c.caseSensitive;
        pair.wholeWord = !c.wholeWord;
        pair.regularExpression = !c.regex;
        pair.ignoreWhitespace = !c.whitespace;
        pair.htmlMode = !c.html;
        pair.TransferConfig(config.get(), false);
        EXPECT_EQ(pair.caseSensitive, c.caseSensitive);
        EXPECT_EQ(pair.wholeWord, c.wholeWord);
        EXPECT_EQ(pair.regularExpression, c.regex);
        EXPECT_EQ(pair.ignoreWhitespace, c.whitespace);
        EXPECT_EQ(pair.htmlMode, c.html);
    }
}

TEST(StringPair, MissingKeysReadAsOffCaseSensitivityToo)
{
    TempFolder dir;
    auto config = LoadConfigFile(dir.File("none.cfg"));
    CStringPair pair;
    // With caseSensitive on by default, all five switches start on. Loading must therefore
    // actively turn them off, and a missing key doesn't fall back to the default.
    pair.wholeWord = pair.regularExpression = pair.ignoreWhitespace = pair.htmlMode = true;
    pair.TransferConfig(config.get(), false);
    EXPECT_FALSE(pair.caseSensitive);
    EXPECT_FALSE(pair.wholeWord || pair.regularExpression || pair.ignoreWhitespace || pair.htmlMode);
}

TEST(StringPair, BigEndianSearcherMatchesTheBufferAsItStands)
{
    SetMatchCase(true);
    for (const char* pattern : {"bc", "+[bc]"}) {
        CStringPair pair;
        pair.searchBytes = Bytes(pattern, TextFormUtf16BE);
        std::string match;
        // "abcd" takes eight bytes in this form, and bc ends after three characters of two bytes
        // each, so the end is 6. Literal and pattern give the same result.
        EXPECT_EQ(SearchWith(pair, TextFormUtf16BE, Bytes("abcd", TextFormUtf16BE), &match), 6) << pattern;
        EXPECT_EQ(match, Bytes("bc", TextFormUtf16BE)) << pattern;
        // The parse error is read through a global function, so it is checked for each pattern in
        // turn.
        EXPECT_TRUE(GetParseError().empty()) << pattern;
    }
}

TEST(StringPair, EachFormGetsItsSearcher)
{
    SetMatchCase(true);
    const wxString e = wxString::FromUTF8("\xC3\xA9");
    struct {
        int form;
    } cases[] = {{TextFormAnsi}, {TextFormUtf16LE}, {TextFormUtf16BE}, {TextFormUtf8}, {TextFormBinary}};
    for (const auto& c : cases) {
        CStringPair pair;
        pair.searchBytes = Bytes("b" + e, c.form);
        std::string match;
        const std::string text = Bytes("ab" + e + "c", c.form);
        const std::string expected = Bytes("b" + e, c.form);
        // The end is a byte offset, so it is taken from the encoded text up to é: 4 bytes in UTF-8
        // and 6 in either UTF-16 form.
        EXPECT_EQ(SearchWith(pair, c.form, text, &match), int64_t(Bytes("ab" + e, c.form).size())) << c.form;
        EXPECT_EQ(match, expected) << c.form;
    }
}

TEST(StringPair, SearcherFollowsTheBytesOnlyAfterFreeSearchers)
{
    SetMatchCase(true);
    CStringPair pair;
    pair.searchBytes = "abc";
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xxabc"), 5);
    // Changing searchBytes doesn't affect a searcher already built: "abc" is still found, ending
    // at 5. Only after FreeSearchers does the next request use "zz".
    pair.searchBytes = "zz";
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xxabc"), 5) << "the searcher built first stays";
    pair.FreeSearchers();
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xxabc"), -1);
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xzz"), 3);
}

TEST(StringPair, EightBitSearchersStopAtNul)
{
    SetMatchCase(true);
    CStringPair pair;
    // The explicit length keeps the NUL and "cd" in the string. The searcher uses only "ab", so
    // the match ends at 4.
    pair.searchBytes = std::string("ab\0cd", 5);
    std::string match;
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xxab", &match), 4);
    EXPECT_EQ(match, "ab");
}

TEST(StringPair, SearcherTakesTheMatchCaseFlagWhenBuilt)
{
    CStringPair pair;
    pair.searchBytes = "ABC";
    // The flag is set before the first search because that search builds the searcher, which keeps
    // the setting. Setting it again has no effect until FreeSearchers forces a rebuild, and then
    // "ABC" no longer matches "abc".
    SetMatchCase(false);
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xabc"), 4);
    SetMatchCase(true);
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xabc"), 4) << "built case-insensitive, stays so";
    pair.FreeSearchers();
    EXPECT_EQ(SearchWith(pair, TextFormAnsi, "xabc"), -1);
}
