// The searcher interface: offsets in bytes, the matched bytes, the spare bytes past the data,
// the block overlap and the line counters.
#include <cstring>
#include <thread>

#include "EngineHarness.h"

using namespace engine_test;

namespace {

// Holds no state; it only gives each test the text form to run in.
class SearcherForms : public testing::TestWithParam<Form> {};

TEST_P(SearcherForms, OffsetsAreBytesAndMatchIsBufferBytes)
{
    const Form f = GetParam();
    const int unit = UnitBytes(f);
    auto s = MakeSearcher("+[0-9]", f, true);
    std::string bytes = Encode("ab12cd", f);
    std::vector<char> buffer(bytes.begin(), bytes.end());
    // The search is given the length of the data alone, but two more bytes have to exist behind
    // it.
    buffer.resize(bytes.size() + 2);
    int64_t lastLine = -1, lines = 0;
    // The result is the end of the match, not its start: four characters up to the end of "12", so
    // 4 bytes in 8-bit text and 8 in UTF-16.
    EXPECT_EQ(s->Search(buffer.data(), int64_t(bytes.size()), int64_t(bytes.size()), 0, 0, &lastLine, &lines, true),
              4 * unit);
    std::string match;
    s->GetMatch(match);
    EXPECT_EQ(match, bytes.substr(size_t(2 * unit), size_t(2 * unit)));
    EXPECT_EQ(s->GetMatchLength(), int64_t(match.size()));
    std::u16string text;
    // Unlike GetMatch this gives UTF-16 text in every form, so one expected value serves all of
    // them.
    s->GetMatchString(text);
    EXPECT_EQ(text, u"12");
}

TEST_P(SearcherForms, WithoutSearchTextFindsNothing)
{
    const Form f = GetParam();
    // Sets a shared flag that a searcher reads while it is built, so it has to come before the
    // construction below.
    SetMatchCase(true);
    std::unique_ptr<CSearcher> s;
    const std::string replace = "x";
    if (f == Form::Ansi || f == Form::Utf8) {
        // The 8-bit searcher does get a replace text, and still GetReplacement must give nothing,
        // since there is no match to replace.
        s = std::make_unique<CAsciiSearcher>(static_cast<const std::string*>(nullptr), &replace, f == Form::Utf8);
    } else {
        s = std::make_unique<CUnicodeSearcher>(static_cast<const std::u16string*>(nullptr), nullptr);
    }
    std::string data = Encode("abc", f);
    data.append(2, '\0');
    int64_t lastLine = -1, lines = 0;
    EXPECT_EQ(s->Search(&data[0], int64_t(data.size() - 2), 3, 0, 0, &lastLine, &lines, true), -1);
    std::string match, replacement;
    s->GetMatch(match);
    s->GetReplacement(replacement);
    EXPECT_TRUE(match.empty());
    EXPECT_TRUE(replacement.empty());
    EXPECT_EQ(s->GetMatchLength(), 0);
    EXPECT_EQ(s->GetMaxMatchLength(), 0);
}

TEST_P(SearcherForms, EndAnchorWritesOnlyTheSpareUnit)
{
    const Form f = GetParam();
    const int unit = UnitBytes(f);
    auto s = MakeSearcher("abc$", f, true);
    const std::string bytes = Encode("xabc", f);
    // Exactly the data and two spare bytes: AddressSanitizer reports anything beyond.
    std::unique_ptr<char[]> buffer(new char[bytes.size() + 2]);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    // Marks both spare bytes. For "$" at the end of the data the search stores a line feed there,
    // so in 8-bit text the first mark may change but the second must stay; in UTF-16 the two bytes
    // form the one unit that may be written.
    buffer[bytes.size()] = 'Q';
    buffer[bytes.size() + 1] = 'Q';
    int64_t lastLine = -1, lines = 0;
    EXPECT_EQ(s->Search(buffer.get(), int64_t(bytes.size()), int64_t(bytes.size()), 0, 0, &lastLine, &lines, true),
              4 * unit);
    std::string match;
    s->GetMatch(match);
    // The stored line feed satisfies the anchor but is not part of the match.
    EXPECT_EQ(match, bytes.substr(size_t(unit), size_t(3 * unit)));
    EXPECT_EQ(s->GetMatchLength(), int64_t(match.size()));
    EXPECT_EQ(std::string(buffer.get(), bytes.size()), bytes);
    if (unit == 1) {
        EXPECT_EQ(buffer[bytes.size() + 1], 'Q');
    }
    EXPECT_EQ(lines, 0);  // the stored line feed is not a line of the file
}

TEST_P(SearcherForms, EndAnchorsNeedTheLastBlock)
{
    const Form f = GetParam();
    // The last argument says that more data follows. The end of this block is then not the end of
    // the file, so "$" must not match there, while a real line feed inside the block is enough in
    // the last check.
    EXPECT_TRUE(RunPattern("abc$", "xabc", f, true, false).hits.empty()) << FormName(f);
    EXPECT_TRUE(RunPattern("abc$$", "abc", f, true, false).hits.empty()) << FormName(f);
    EXPECT_TRUE(RunPattern("abc$$", "abc\n", f, true, false).hits.empty()) << FormName(f);
    EXPECT_EQ(RunPattern("abc$", "abc\nx", f, true, false).hits, (std::vector<Hit>{{0, "abc"}})) << FormName(f);
}

TEST_P(SearcherForms, StartAnchorInLaterBlock)
{
    const Form f = GetParam();
    // The block starts at offset 1000, where nothing shows whether a line begins, so "^" does not
    // match its first character. After a line feed inside the block it does, at offset 1.
    EXPECT_TRUE(RunPattern("^abc", "abc", f, true, true, 1000).hits.empty()) << FormName(f);
    EXPECT_EQ(RunPattern("^abc", "\nabc", f, true, true, 1000).hits, (std::vector<Hit>{{1, "abc"}})) << FormName(f);
    EXPECT_TRUE(RunPattern("^^abc", "abc", f, true, true, 1000).hits.empty()) << FormName(f);
    // The anchor takes its file-start form only at offset 0, in UTF-16 as in 8-bit text.
    EXPECT_EQ(RunPattern("^a", "aa", f).hits, (std::vector<Hit>{{0, "a"}})) << FormName(f);
}

TEST_P(SearcherForms, LineCounts)
{
    const Form f = GetParam();
    struct Row {
        const char* text;
        int64_t linesAtHit;
    };
    // CR LF is one break and a lone CR or LF is one each, so "\r\r\n" counts 2.
    for (const Row& row : {Row{"\nabc", 1}, Row{"\n\nabc", 2}, Row{"\r\nabc", 1}, Row{"a\rabc", 1},
                           Row{"\r\r\nabc", 2}, Row{"abc", 0}}) {
        const RunResult r = RunPattern("abc", row.text, f);
        ASSERT_EQ(r.hits.size(), 1u) << row.text;
        EXPECT_EQ(r.lines[0], row.linesAtHit) << FormName(f) << " " << testing::PrintToString(row.text);
    }
    // Patterns count like the scan: each line break once, across calls.
    const RunResult r = RunPattern("+[0-9]", "1\n2\r\n3\n\n4", f);
    ASSERT_EQ(r.hits.size(), 4u);
    // Each value is the number of breaks before that hit: the last one adds two because of the
    // empty line between 3 and 4.
    EXPECT_EQ(r.lines, (std::vector<int64_t>{0, 1, 2, 4}));
    EXPECT_EQ(RunPattern("^x", "\nx\nx", f).lines, (std::vector<int64_t>{1, 2}));
    // Long stretches are counted in chunks; CR LF pairs and lone CRs at chunk edges count once.
    std::string longText;
    // Each round adds exactly one break after 0 to 8 letters, which moves the breaks to changing
    // positions. A round that ends in a lone CR is followed by at least two letters, so it never
    // joins with a following LF, and 40 rounds give 40 breaks.
    for (int i = 0; i < 40; ++i) longText += std::string(size_t(i % 9), 'y') + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    const RunResult tail = RunPattern("z", longText + "z", f);
    ASSERT_EQ(tail.lines.size(), 1u);
    EXPECT_EQ(tail.lines[0], 40);
}

TEST_P(SearcherForms, LinesAlreadyCountedAreNotCountedAgain)
{
    const Form f = GetParam();
    const int unit = UnitBytes(f);
    auto s = MakeSearcher("abc", f, true);
    std::string bytes = Encode("\n\nabc", f);
    bytes.append(2, '\0');
    // Both values are kept by the caller and passed to each call; -1 means that no break has been
    // counted yet.
    int64_t lastLine = -1, lines = 0;
    const int64_t length = int64_t(bytes.size()) - 2;
    EXPECT_EQ(s->Search(&bytes[0], length, length, 0, 0, &lastLine, &lines, true), 5 * unit);
    EXPECT_EQ(lines, 2);
    // The overlap of the next block holds the same line breaks again.
    EXPECT_EQ(s->Search(&bytes[0], length, length, 0, 0, &lastLine, &lines, true), 5 * unit);
    EXPECT_EQ(lines, 2);
    // The offset in bytes of the last break counted, here the second character. A break at or
    // before it is skipped, which is why the repeated call leaves the count at 2.
    EXPECT_EQ(lastLine, unit);
}

TEST_P(SearcherForms, MaxMatchLength)
{
    const Form f = GetParam();
    const int64_t unit = UnitBytes(f);
    // The result is in bytes, so for patterns of limited length it grows with the unit size. The
    // ceiling of 10240 is the same number of bytes in every form.
    EXPECT_EQ(MakeSearcher("abc", f, true)->GetMaxMatchLength(), 6 * unit);
    EXPECT_EQ(MakeSearcher("*", f, true)->GetMaxMatchLength(), 10240);
    EXPECT_EQ(MakeSearcher("+3[0-9]x", f, true)->GetMaxMatchLength(), 7 * unit);
    std::string words;
    // Enough pieces that their sum would pass the ceiling, so the result has to stop there.
    for (int i = 0; i < 500; ++i) words += "word+[ \\t\\r\\n]";
    EXPECT_EQ(MakeSearcher(words, f, true)->GetMaxMatchLength(), 10240);
    std::string groups = "x";
    // Sixty groups of two alternatives can form 2^60 texts, so a length found by going through the
    // combinations would not finish.
    for (int i = 0; i < 60; ++i) groups += "(a|b)";
    EXPECT_EQ(MakeSearcher(groups, f, true)->GetMaxMatchLength(), 10240);
}

TEST_P(SearcherForms, CaseFlagIsCopiedWhenBuilt)
{
    const Form f = GetParam();
    auto s = MakeSearcher("\xC3\xA9", f, false);
    // Changes the shared flag after the searcher was built without case. It must still find "É"
    // with "é", so the flag can't be read again during the search.
    SetMatchCase(true);
    EXPECT_EQ(RunSearcher(*s, Encode("\xC3\x89", f), f).hits.size(), 1u) << FormName(f);
}

TEST_P(SearcherForms, ReplacementInTheBuffersForm)
{
    const Form f = GetParam();
    const std::string replace = "[%1]";
    auto s = MakeSearcher("+[0-9]", f, true, &replace);
    std::string bytes = Encode("ab12cd", f);
    bytes.append(2, '\0');
    int64_t lastLine = -1, lines = 0;
    ASSERT_EQ(s->Search(&bytes[0], int64_t(bytes.size() - 2), 6, 0, 0, &lastLine, &lines, true), 4 * UnitBytes(f));
    std::string out;
    s->GetReplacement(out);
    // The replacement is ready to be written into the buffer, so it is compared with encoded
    // bytes; GetReplacementString below gives the same text as UTF-16.
    EXPECT_EQ(out, Encode("[12]", f));
    std::u16string wide;
    s->GetReplacementString(wide);
    EXPECT_EQ(wide, u"[12]");

    // Without a reference the replace text still goes through the escape rules, so the backslash
    // and "t" become one tab.
    const std::string literal = "r\\tx";
    auto t = MakeSearcher("b", f, true, &literal);
    ASSERT_GE(t->Search(&bytes[0], int64_t(bytes.size() - 2), 6, 0, 0, &lastLine, &lines, true), 0);
    t->GetReplacement(out);
    EXPECT_EQ(out, Encode("r\tx", f));
}

TEST_P(SearcherForms, ResetRestartsCountersOnlyWhenAsked)
{
    const Form f = GetParam();
    const std::string replace = "%1>";
    auto s = MakeSearcher("+[0-9]", f, true, &replace);
    // Uses the searcher by reference, so its counters run on from one call to the next and only
    // Reset changes them.
    auto replacements = [&](const std::string& text) {
        std::string bytes = Encode(text, f);
        bytes.append(2, '\0');
        const int64_t length = int64_t(bytes.size()) - 2;
        std::vector<std::string> out;
        int64_t u = 0, lastLine = -1, lines = 0;
        while (u < length) {
            // The result counts from the pointer passed in, so it is added to u below. The pattern
            // needs at least one digit, so r is positive after a hit and the loop moves on.
            const int64_t r = s->Search(&bytes[size_t(u)], length - u, length, 0, u, &lastLine, &lines, true);
            if (r < 0) break;
            std::string rep;
            s->GetReplacement(rep);
            out.push_back(Decode(rep, f));
            u += r;
        }
        return out;
    };
    EXPECT_EQ(replacements("7 and 7"), (std::vector<std::string>{"8", "9"}));
    s->Reset(false);
    // The count stood at 9 and goes on to 10; the matched 41 is ignored. After Reset(true) the
    // same text is a new seed and gives 42.
    EXPECT_EQ(replacements("41"), (std::vector<std::string>{"10"}));
    s->Reset(true);
    EXPECT_EQ(replacements("41"), (std::vector<std::string>{"42"}));
}

TEST_P(SearcherForms, LeadingAnchorFormDoesNotDependOnEarlierCalls)
{
    const Form f = GetParam();
    // One searcher serves all the calls below, so an anchor form left over from an earlier call
    // would show as a wrong hit.
    auto s = MakeSearcher("^a", f, true);
    const std::string bytes = Encode("\n\na", f);
    const std::vector<Hit> first = RunSearcher(*s, bytes, f, true, 0).hits;
    EXPECT_EQ(first, (std::vector<Hit>{{2, "a"}}));
    // At offset 500 the first "a" is not known to begin a line, so only the one after the line
    // feed counts. The last call, at offset 0, accepts its first character again.
    EXPECT_EQ(RunSearcher(*s, Encode("a\na", f), f, true, 500).hits, (std::vector<Hit>{{2, "a"}}));
    s->Reset(true);
    EXPECT_EQ(RunSearcher(*s, bytes, f, true, 0).hits, first);
    s->Reset(false);
    EXPECT_EQ(RunSearcher(*s, Encode("a", f), f, true, 0).hits, (std::vector<Hit>{{0, "a"}}));
}

INSTANTIATE_TEST_SUITE_P(AllForms, SearcherForms, testing::ValuesIn(AllForms()),
                         [](const testing::TestParamInfo<Form>& i) {
                             std::string n = FormName(i.param);
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphen in a form's name has to go.
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

TEST(UnicodeSearcher, BuiltFromLittleEndianBytes)
{
    SetMatchCase(true);
    // The seven units of "a+[0-9]" as little-endian bytes. The literal is split wherever a digit
    // follows a zero byte, or the two would be read as one octal escape.
    const std::string pattern("a\0+\0[\0" "0\0-\0" "9\0]\0", 14);
    CUnicodeSearcher s(&pattern, nullptr);
    std::string data("a\0" "1\0" "2\0x\0\0\0", 10);
    int64_t lastLine = -1, lines = 0;
    // Only 8 of the 10 bytes are data; the match "a12" ends after three units, at byte 6.
    EXPECT_EQ(s.Search(&data[0], 8, 8, 0, 0, &lastLine, &lines, true), 6);
}

TEST(UnicodeSearcher, ParseErrorCarriesTheText)
{
    SetMatchCase(true);
    const std::u16string pattern = u"x[\u00E9";
    CUnicodeSearcher s(&pattern, nullptr);
    // The error text starts at the bracket that is never closed; the valid "x" before it is left
    // out.
    EXPECT_EQ(GetParseError(), wxString(L"[\u00E9"));
}

TEST(AsciiSearcher, AnsiCaseFoldUsesTheCodePage)
{
    SetMatchCase(false);
    // In a Western code page E9 and C9 are the small and capital form of one letter. Neither byte
    // alone is a character in UTF-8, so the fold has to come from the code page.
    const std::string pattern("\xE9");
    CAsciiSearcher s(&pattern, nullptr, false);
    std::string data("x\xC9y\0\0", 5);
    int64_t lastLine = -1, lines = 0;
    EXPECT_EQ(s.Search(&data[0], 3, 3, 0, 0, &lastLine, &lines, true), 2);
}

TEST(AsciiSearcher, Utf8MatchStringDecodesUtf8)
{
    SetMatchCase(true);
    const std::string pattern("\xC3\xA9");
    CAsciiSearcher s(&pattern, nullptr, true);
    std::string data("x\xC3\xA9\0\0", 5);
    int64_t lastLine = -1, lines = 0;
    ASSERT_EQ(s.Search(&data[0], 3, 3, 0, 0, &lastLine, &lines, true), 3);
    std::u16string text;
    s.GetMatchString(text);
    // The offset above counted bytes, but the two bytes of the match decode to a single UTF-16
    // unit.
    EXPECT_EQ(text, u"\u00E9");
}

TEST(EngineState, ParseErrorIsPerThread)
{
    SetMatchCase(true);
    const std::string bad = "[z-a]";
    CAsciiSearcher s(&bad, nullptr, false);
    ASSERT_EQ(GetParseError(), "z-a");
    // The new thread starts without an error although this one has just set one. Joining it first
    // makes sure that the last check runs after the other thread's access.
    std::thread([] { EXPECT_TRUE(GetParseError().empty()); }).join();
    EXPECT_EQ(GetParseError(), "z-a");
}

}  // namespace

namespace {

TEST(AsciiSearcher, SetExpressionReplacesPatternAndExclusions)
{
    SetMatchCase(true);
    // The part after "!" excludes matches with "b". If it outlived SetExpression, the new
    // pattern's match "b12" would be rejected.
    const std::string first = "a*c!(b)";
    CAsciiSearcher s(&first, nullptr, false);
    s.SetExpression("b+[0-9]");
    EXPECT_EQ(s.GetMainPattern(), "b+[0-9]");
    EXPECT_EQ(RunSearcher(s, "ab12c", Form::Ansi).hits, (std::vector<Hit>{{1, "b12"}}));
}

}  // namespace
