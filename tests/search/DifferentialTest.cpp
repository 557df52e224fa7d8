// The optimised engine against the straight transcription it was made from: the same hits, in
// the same order, with the same matched bytes and line counts, for random patterns drawn from
// the grammar over random texts in every text form.
#include "EngineHarness.h"
#include "RandomPatterns.h"
#include "ReferenceCore.h"

using namespace engine_test;

namespace {

template <class Ch>
RunResult RunReferenceCore(TReferenceCore<Ch>& core, const std::string& bytes, Form f, bool lastBlock, int64_t fileOffset)
{
    RunResult result;
    const int64_t unit = sizeof(Ch);
    const int64_t length = int64_t(bytes.size());
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(length) + 2]);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    int64_t lastLine = -1, lines = 0;
    int64_t u = 0;
    while (u < length) {
        const int64_t r = core.Search(buffer.get() + u, (length - u) / unit, lastBlock, fileOffset + u, &lastLine, &lines);
        if (r < 0) break;
        const std::string match = core.MatchBytes();
        const int64_t end = u + r * unit;
        const int64_t start = end - int64_t(match.size());
        result.hits.push_back({CharCount(bytes, start, f), Decode(match, f)});
        result.lines.push_back(lines);
        u = match.empty() ? end + unit : end;
    }
    result.finalLines = lines;
    return result;
}

RunResult RunReference(const std::string& pattern, const std::string& text, Form f, bool matchCase, bool lastBlock,
                       int64_t fileOffset)
{
    const std::string bytes = Encode(text, f);
    if (f == Form::Ansi || f == Form::Utf8) {
        TReferenceCore<char> core(f == Form::Utf8, matchCase);
        const std::string p = Encode(pattern, f);
        if (!p.empty()) core.Compile(p);
        if (!core.HasPattern()) return {};
        return RunReferenceCore(core, bytes, f, lastBlock, fileOffset);
    }
    TReferenceCore<char16_t> core(false, matchCase);
    const std::u16string p = Utf8ToUtf16(pattern.data(), pattern.size());
    if (!p.empty()) core.Compile(p);
    core.SetBigEndian(f == Form::Utf16BE);
    if (!core.HasPattern()) return {};
    return RunReferenceCore(core, bytes, f, lastBlock, fileOffset);
}

void ExpectSame(const std::string& pattern, const std::string& text, Form f, bool matchCase, bool lastBlock,
                int64_t fileOffset)
{
    const RunResult expected = RunReference(pattern, text, f, matchCase, lastBlock, fileOffset);
    const RunResult actual = RunPattern(pattern, text, f, matchCase, lastBlock, fileOffset);
    EXPECT_EQ(actual.hits, expected.hits) << "pattern " << testing::PrintToString(pattern) << " text "
                                          << testing::PrintToString(text) << " " << FormName(f)
                                          << (matchCase ? "" : " nocase") << (lastBlock ? "" : " notlast")
                                          << " offset " << fileOffset;
    EXPECT_EQ(actual.lines, expected.lines) << "pattern " << testing::PrintToString(pattern) << " "
                                            << FormName(f);
    EXPECT_EQ(actual.finalLines, expected.finalLines) << "pattern " << testing::PrintToString(pattern);
}

TEST(EngineDifferential, RandomPatterns)
{
    PatternGenerator gen(4242);
    for (int round = 0; round < 500; ++round) {
        RandomPattern p = gen.Pattern();
        std::string pattern = p.text;
        // Exclusions, nested now and then, and must-match parts.
        if (gen.Pick(5) == 0) {
            pattern += "!(" + gen.Pattern().text;
            if (gen.Pick(4) == 0) pattern += "!(" + gen.Pattern().text + ")";
            pattern += ")";
            if (gen.Pick(3) == 0) pattern += gen.Pattern().text;
        }
        const bool matchCase = gen.Pick(3) != 0;
        for (int t = 0; t < 8; ++t) {
            const std::string text = gen.Text(t < 6 ? 30 : 300);
            const bool lastBlock = gen.Pick(4) != 0;
            const int64_t fileOffset = gen.Pick(5) == 0 ? 64 : 0;
            for (Form f : AllForms()) ExpectSame(pattern, text, f, matchCase, lastBlock, fileOffset);
            if (HasFailure()) return;
        }
    }
}

// Patterns the generator does not draw: counts beyond the text, long literals, sets first,
// literal alternatives that overlap, file anchors.
TEST(EngineDifferential, Corners)
{
    const char* patterns[] = {"+5[0-9]", "+3-4[0-9]b", "a*z", "*z", "+[ab]", "+[ab]c", "a+[ab]+[ab]c", "(ab|a)+[b]",
                              "+2(ab|a)", "*(a|b)", "x*", "^", "$", "^$", "^*", "*$", "^^a", "a$$", "^^", "$$",
                              "[]", "*[]a", "+[]", "?a?", "a?b?c", "+3(ab)", "\xC3\xA9*\xC3\xA9", "+[\xC3\xA9]",
                              "*!(a)", "+[0-9]!(1)", "a*b!(+[0-9])", "+(|a)+[a][b]",
                              "+(|a)+2-3[a]?[b]", "+3[a\xC3\xA9]?+[b]", "?+3[\xC3\xA9" "0]", "+2-4[\xC3\xA9]?+2[0]"};
    PatternGenerator gen(99);
    for (const char* pattern : patterns) {
        for (int t = 0; t < 20; ++t) {
            const std::string text = gen.Text(t < 15 ? 30 : 400);
            for (Form f : AllForms()) {
                ExpectSame(pattern, text, f, true, true, 0);
                ExpectSame(pattern, text, f, false, t % 2 == 0, t % 3 == 0 ? 10 : 0);
            }
            if (HasFailure()) return;
        }
    }
}

// Long texts where the interesting characters are rare, so the scan passes over whole windows.
TEST(EngineDifferential, SparseLongTexts)
{
    const char* patterns[] = {"b0", "+[0-9]", "+[0-9]+[a-b]", "+3[01]b?", "[b]?", "+5[a]?", "?b", "*b", "a*b",
                              "+2[1]", "(b0|1a)", "b*1!(0)", "^b", "b$", "+[\xC3\xA9]?", "+[ab]1"};
    PatternGenerator gen(7);
    for (const char* pattern : patterns) {
        for (int t = 0; t < 6; ++t) {
            std::string text;
            for (int i = 0; i < 3000; ++i) {
                const int r = gen.Pick(200);
                text += r == 0 ? "b0" : r == 1 ? "1" : r == 2 ? "\n" : r == 3 ? "\xC3\xA9" : r == 4 ? "a1" : " ";
            }
            for (Form f : AllForms()) ExpectSame(pattern, text, f, t % 2 == 0, t % 3 != 0, 0);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
