// The pattern language over every text form: one expectation per case, in characters, checked
// in ANSI, UTF-8, UTF-16LE and UTF-16BE.
#include "EngineHarness.h"

using namespace engine_test;

namespace {

// Starts in hits count characters and texts are UTF-8, so one row serves every form: the set
// holding é finds it at character 1, which is byte 1 in UTF-8 and byte 2 in UTF-16.
struct LanguageCase {
    const char* name;
    std::string pattern;
    std::string text;
    std::vector<Hit> hits;
    // Rows are filled by position, so this stays last and defaulted: a row that stops after its
    // hits is case-sensitive.
    bool matchCase = true;
};

// Hits are listed in order and without overlap, since each search goes on where the last match
// ended. With +0x over "axx x" the count becomes one, so "ax" is taken at 0; the search resumes at
// 2, where x is followed by a space, and the next hit starts at 3.
std::vector<LanguageCase> LanguageCases()
{
    // An empty hit list expects no match at all. The literal "a\xC3\xA9" "b" is split because b is
    // a hex digit and would otherwise be read as part of the escape. In the ANSI runs é and É must
    // survive the trip through the current code page for their rows to compare equal.
    return {
        // Literals and the scan.
        {"literal", "abc", "xxabcxx", {{2, "abc"}}},
        {"literal repeated", "ab", "abxab", {{0, "ab"}, {3, "ab"}}},
        {"star fills the gap to the first next literal", "a*c", "abcbc", {{0, "abc"}}},
        {"star applies to what follows", "ab*cd", "abXYcd abcd", {{0, "abXYcd"}, {7, "abcd"}}},
        {"plus set between literals retries later", "a+[0-9]b", "a1xb a2b", {{5, "a2b"}}},
        // The three places where the matcher never retries an earlier choice.
        {"set before literal ends at the first literal", "+[a-z]c", "abcdc", {{0, "abc"}, {3, "dc"}}},
        {"group alternative is not retried", "x(ab|a)b", "xab", {}},
        {"greedy set gives nothing back", "a+[0-9]+[0-9]", "a12", {}},
        // Repeat operators and counts.
        {"question mark is one character", "?", "ab", {{0, "a"}, {1, "b"}}},
        {"any character skips line breaks", "a?b", "a\nb a-b", {{4, "a-b"}}},
        {"any character takes a whole character", "a?b", "a\xC3\xA9" "b", {{0, "a\xC3\xA9" "b"}}},
        {"count range", "+3-5[0-9]", "12 123456", {{3, "12345"}}},
        {"count clamped to one", "+0x", "axx x", {{0, "ax"}, {3, " x"}}},
        {"maximum raised to minimum", "+5-3x", "abcdex abcx", {{0, "abcdex"}}},
        {"count up to", "+-2[a]", "aaa", {{0, "aa"}, {2, "a"}}},
        {"count at least", "+2+[a]", "a aa aaa", {{2, "aa"}, {5, "aaa"}}},
        {"count without upper number is exact", "+2-[a]", "aaa", {{0, "aa"}}},
        {"plus dash alone is one", "+-x", "axbx", {{0, "ax"}, {2, "bx"}}},
        {"digits after star are literal", "a*2", "ab2", {{0, "ab2"}}},
        {"counted group stops at its count", "+2(ab)", "ababab", {{0, "abab"}}},
        {"repeated group takes any alternative", "+(ab|c)", "xabcaby", {{1, "abcab"}}},
        // Sets.
        {"range", "[b-d]", "abcde", {{1, "b"}, {2, "c"}, {3, "d"}}},
        {"trailing dash is a member", "[a-]", "x-y", {{1, "-"}}},
        {"leading dash is a member", "[-a]", "x-a", {{1, "-"}, {2, "a"}}},
        {"caret is a member", "[^a]", "b^", {{1, "^"}}},
        {"empty set takes line breaks", "[]", "a\nb", {{0, "a"}, {1, "\n"}, {2, "b"}}},
        {"escaped member", "[\\]]", "a]", {{1, "]"}}},
        {"escape as range bound keeps what follows", "[\\a-\\n\\r]", "\t\r", {{0, "\t"}, {1, "\r"}}},
        {"backslash member decoded once", "[\\\\n-p]", "\\o", {{0, "\\"}, {1, "o"}}},
        {"open parenthesis in a set", "[(]", "a(", {{1, "("}}},
        {"set of a multi-byte character", "[\xC3\xA9]", "x\xC3\xA9", {{1, "\xC3\xA9"}}},
        {"set counts characters", "+2[\xC3\xA9]", "\xC3\xA9\xC3\xA9\xC3\xA9", {{0, "\xC3\xA9\xC3\xA9"}}},
        // Groups.
        {"group alternatives are literal", "(a*b|c)", "xa*bc", {{1, "a*b"}, {4, "c"}}},
        {"groups do not nest", "((a|b)|c)", "(a b) c", {{0, "(a"}, {3, "b)"}, {6, "c"}}},
        // Escapes.
        {"escaped special", "\\*", "a*b", {{1, "*"}}},
        {"decimal escape", "\\65", "xAy", {{1, "A"}}},
        {"hexadecimal escape", "\\0x41", "xAy", {{1, "A"}}},
        {"escaped x is x", "\\x41", "x41", {{0, "x41"}}},
        // Anchors.
        {"anchor at file start", "^abc", "abc", {{0, "abc"}}},
        {"anchor after line break", "^abc", "x\nabc", {{2, "abc"}}},
        {"anchor refuses mid line", "^abc", "xabc", {}},
        {"anchor after CR LF", "^abc", "x\r\nabc abc", {{3, "abc"}}},
        {"end anchor before line break", "abc$", "abc\nabcx", {{0, "abc"}}},
        {"end anchor at file end", "abc$", "xabc", {{1, "abc"}}},
        {"middle anchor keeps its line break", "a$b", "a\r\nb a\n\nb", {{0, "a\r\nb"}, {5, "a\n\nb"}}},
        {"file start anchor", "^^abc", "abc\nabc", {{0, "abc"}}},
        {"file start anchor refuses later lines", "^^abc", "x\nabc", {}},
        {"file end anchor", "abc$$", "abc\nabc", {{4, "abc"}}},
        {"file end anchor before final LF", "abc$$", "abc\n", {{0, "abc"}}},
        {"file end anchor before final CR LF", "abc$$", "abc\r\n", {{0, "abc"}}},
        {"file end anchor before final CR", "abc$$", "abc\r", {{0, "abc"}}},
        {"file end anchor refuses an empty last line", "abc$$", "abc\n\n", {}},
        // Exclusions.
        {"exclusion that cannot occur", "abc!(d)", "abc", {{0, "abc"}}},
        {"exclusion refuses", "a*c!(b)", "abc axc", {{4, "axc"}}},
        {"must-match part", "a*z!(q)m", "amz aqmz az", {{0, "amz"}}},
        {"nested exclusions", "a*z!(b*c!(x))", "abcz abxcz", {{5, "abxcz"}}},
        {"exclusion ending in an anchor", "a*c!(c$)", "abc", {}},
        {"exclusion first is ordinary text", "!(x)abc", "!xabc", {{0, "!xabc"}}},
        // Case.
        {"case-insensitive literal", "\xC3\xA9t\xC3\xA9", "x\xC3\x89T\xC3\x89", {{1, "\xC3\x89T\xC3\x89"}}, false},
        {"case-insensitive upper pattern", "\xC3\x89", "\xC3\xA9", {{0, "\xC3\xA9"}}, false},
        {"case-insensitive set", "+[\xC3\xA9]", "\xC3\xA9\xC3\x89\xC3\xA9", {{0, "\xC3\xA9\xC3\x89\xC3\xA9"}}, false},
        {"case-insensitive range", "+[a-c]", "xAbC", {{1, "AbC"}}, false},
        {"case-insensitive literal at the start", "ab", "AB aB", {{0, "AB"}, {3, "aB"}}, false},
        {"case-insensitive literal after many candidates", "quix", "qqqqqqqqqqqqqqqqqqqqqquQUIXqUIx", {{23, "QUIX"}, {27, "qUIx"}}, false},
        {"case-sensitive keeps case", "\xC3\xA9", "\xC3\x89", {}, true},
        {"case-insensitive group", "(ab|cd)", "xCD", {{1, "CD"}}, false},
    };
}

class PatternLanguage : public testing::TestWithParam<Form> {};

// The EXPECT checks let the loop go on after a mismatch, so one bad row doesn't hide the rows
// behind it.
TEST_P(PatternLanguage, Table)
{
    const Form f = GetParam();
    for (const LanguageCase& c : LanguageCases()) {
        // With the default arguments the text counts as the whole file, starting at offset 0 and
        // ending with this block, which the ^^ and $$ rows rely on.
        const RunResult r = RunPattern(c.pattern, c.text, f, c.matchCase);
        EXPECT_EQ(r.hits, c.hits) << c.name << " [" << FormName(f) << "] pattern " << c.pattern;
        // GetParseError takes no searcher and tells of the pattern built last, so it is read
        // before the next row builds one. Oddities such as +5-3x or [a-] have to pass without an
        // error.
        EXPECT_TRUE(GetParseError().empty()) << c.name;
    }
}

// A malformed pattern still yields a searcher: the error text holds just the faulty piece, and
// what can be read of the pattern stays in force.
TEST_P(PatternLanguage, ParseErrors)
{
    const Form f = GetParam();
    {
        auto s = MakeSearcher("[z-a]", f, true);
        EXPECT_EQ(GetParseError(), "z-a");
        // A set left without members by a reversed range matches nothing, unlike the empty [] that
        // takes any character. The text holds both bounds and the dash, so none of them may slip
        // in as a single member.
        EXPECT_TRUE(RunSearcher(*s, Encode("az-", f), f).hits.empty()) << FormName(f);
    }
    {
        auto s = MakeSearcher("[z-a0-9]", f, true);
        EXPECT_EQ(GetParseError(), "z-a");
        // Only the reversed range is dropped; 0-9 in the same set still finds the 5.
        EXPECT_EQ(RunSearcher(*s, Encode("x5", f), f).hits, (std::vector<Hit>{{1, "5"}})) << FormName(f);
    }
    {
        auto s = MakeSearcher("x(abc", f, true);
        EXPECT_EQ(GetParseError(), "(abc");
        // An unclosed group falls back to ordinary text, parenthesis included, so the pattern
        // finds itself at 0.
        EXPECT_EQ(RunSearcher(*s, Encode("x(abc", f), f).hits, (std::vector<Hit>{{0, "x(abc"}})) << FormName(f);
    }
    {
        auto s = MakeSearcher("a[bc", f, true);
        EXPECT_EQ(GetParseError(), "[bc");
    }
    // The next searcher starts with a clean error text.
    MakeSearcher("abc", f, true);
    // Nothing held the searcher built above, so it is already destroyed; the error text must
    // outlive it and no longer be "[bc".
    EXPECT_TRUE(GetParseError().empty());
}

INSTANTIATE_TEST_SUITE_P(AllForms, PatternLanguage, testing::ValuesIn(AllForms()),
                         [](const testing::TestParamInfo<Form>& i) {
                             std::string n = FormName(i.param);
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so UTF-16LE becomes UTF16LE. The names must also
                             // stay distinct once the dashes are gone.
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

}  // namespace
