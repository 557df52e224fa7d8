// Every hit the engine reports over random patterns and texts is a real match: non-empty,
// inside the data, equal to the buffer's bytes there (checked by the harness), and accepted by
// an independent backtracking checker of the language.
#include "EngineHarness.h"
#include "RandomPatterns.h"

using namespace engine_test;

namespace {

bool IsBreak(char32_t c) { return c == U'\r' || c == U'\n'; }

TEST(EngineSoundness, RandomPatternsOverRandomTexts)
{
    PatternGenerator gen(20261217);
    int checkedHits = 0;
    for (int round = 0; round < 400; ++round) {
        const RandomPattern p = gen.Pattern();
        const bool matchCase = gen.Pick(3) != 0;
        for (int t = 0; t < 12; ++t) {
            const std::string text = gen.Text(24);
            const std::u32string chars = ToUtf32(text);
            for (Form f : AllForms()) {
                const RunResult r = RunPattern(p.text, text, f, matchCase);
                ASSERT_TRUE(GetParseError().empty()) << p.text;
                for (const Hit& h : r.hits) {
                    ++checkedHits;
                    const size_t s = size_t(h.start);
                    const size_t e = s + ToUtf32(h.text).size();
                    const auto where = testing::Message() << "pattern " << testing::PrintToString(p.text) << " text "
                                                          << testing::PrintToString(text) << " hit " << h << " "
                                                          << FormName(f) << (matchCase ? "" : " nocase");
                    ASSERT_LE(e, chars.size()) << where;
                    if (!p.canBeEmpty) {
                        ASSERT_LT(s, e) << where;
                    }
                    Checker checker(p.nodes, chars, matchCase);
                    EXPECT_TRUE(checker.Matches(s, e)) << where;
                    if (p.leadingAnchor) {
                        // At the file start the anchor takes the whole run of leading line breaks.
                        if (p.fileStart) {
                            EXPECT_TRUE(std::all_of(chars.begin(), chars.begin() + long(s), IsBreak)) << where;
                        } else {
                            EXPECT_TRUE(s == 0 || IsBreak(chars[s - 1])) << where;
                        }
                    }
                    if (p.trailingAnchor) {
                        const std::u32string rest = chars.substr(e);
                        if (p.fileEnd) {
                            EXPECT_TRUE(rest.empty() || rest == U"\n" || rest == U"\r" || rest == U"\r\n") << where;
                        } else {
                            EXPECT_TRUE(rest.empty() || IsBreak(rest[0])) << where;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(checkedHits, 5000);
}

}  // namespace
