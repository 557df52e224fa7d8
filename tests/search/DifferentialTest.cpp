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
        result.linePositions.push_back(lastLine);
        u = match.empty() ? end + unit : end;
    }
    result.finalLines = lines;
    result.finalLinePosition = lastLine;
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
    // Where the last line break lies gives each hit its column.
    EXPECT_EQ(actual.linePositions, expected.linePositions) << "pattern " << testing::PrintToString(pattern) << " "
                                                            << FormName(f);
    EXPECT_EQ(actual.finalLinePosition, expected.finalLinePosition) << "pattern " << testing::PrintToString(pattern);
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

// A pattern that is one set takes its own way through the data: every kind of set, with and
// without case, over texts that mix members with characters of two and three bytes (units
// above 255 in UTF-16), stretches long enough for the vector scan, and, in UTF-8, bytes that
// start no valid character or cut one short.
TEST(EngineDifferential, SingleSetPatterns)
{
    const char* patterns[] = {"+[0-9]", "[0-9]", "?[0-9]", "*[0-9]", "+3[0-9]", "+2-4[ab]", "+[a-z]", "+[A-Z0-9]",
                              "+[02468]", "+[a02468\xC3\xA9]", "+[\xC3\xA9]", "+[a\xC3\xA9\xE2\x82\xAC]",
                              "+[\xC3\x89]", "[]", "+[]", "+2[]", "?", "+", "*", "+[\\r\\n]", "+[ -~]", "+[\\t -~]",
                              "+[0-9]!(1)", "+[ab]!(+2[a])", "+[0-9]!(2)!(0)", "+5-3[0-9]", "+1000[0-9]",
                              "+[\xA9]", "+[a\xA9\xC3]"};
    const char* pieces[] = {"a", "b", "A", "B", "0", "1", "7", "\n", "\r", " ", "\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC",
                            "x", "xyz ", "\t"};
    const char* rawPieces[] = {"\xC3", "\xA9", "\xFF", "\xE2\x82", "\x80", "\xF0\x9F\x98\x80"};
    PatternGenerator gen(31);
    for (const char* pattern : patterns) {
        for (int t = 0; t < 20; ++t) {
            std::string text;
            const int length = t < 14 ? gen.Pick(40) : 200 + gen.Pick(800);
            // Long texts keep members rare, so the scan crosses whole vectors without one.
            const int spread = t < 14 ? 16 : 60;
            for (int i = 0; i < length; ++i) {
                const int r = gen.Pick(spread);
                text += r < 16 ? pieces[r] : r < 40 ? "x" : "y";
            }
            for (Form f : AllForms()) {
                ExpectSame(pattern, text, f, t % 2 == 0, t % 3 != 0, t % 5 == 0 ? 10 : 0);
                ExpectSame(pattern, text, f, t % 2 != 0, true, 0);
            }
            std::string raw;
            for (int i = 0; i < length; ++i) {
                const int r = gen.Pick(spread + 6);
                raw += r < 6 ? rawPieces[r] : r < 22 ? pieces[r - 6] : "x";
            }
            ExpectSame(pattern, raw, Form::Utf8, t % 2 == 0, true, 0);
            ExpectSame(pattern, raw, Form::Ansi, t % 2 != 0, true, 0);
            if (HasFailure()) return;
        }
    }
}

// Line breaks counted over stretches of every length: many thousands of units without a hit
// (the counting lanes are emptied every 255 chunks), carriage returns on the last unit of a
// chunk with or without a line feed after it, and hits close together.
TEST(EngineDifferential, LineBreaksOverLongStretches)
{
    const char* patterns[] = {"zq", "7", "1z", "+[0-9]"};
    const char* pieces[] = {"\n", "\r", "\r\n", "a", "ab", "abcdefghijklmn", "\xC3\xA9"};
    PatternGenerator gen(5);
    for (const char* pattern : patterns) {
        for (int t = 0; t < 4; ++t) {
            // The reference takes a long time over a set's long stretches without a member.
            const bool sparse = t < 2 && pattern[0] != '+';
            std::string text;
            while (text.size() < 6000) {
                text += pieces[gen.Pick(7)];
                if (gen.Pick(sparse ? 4000 : 40) == 0) text += gen.Pick(2) ? "1z" : "7";
            }
            for (Form f : AllForms()) ExpectSame(pattern, text, f, t % 2 == 0, t != 1, 0);
            if (HasFailure()) return;
        }
    }
    // Every unit a line feed, for longer than the lanes may count without being emptied.
    const std::string breaks = std::string(5000, '\n') + "7" + std::string(300, '\r');
    for (const char* pattern : {"zq", "7"})
        for (Form f : AllForms()) ExpectSame(pattern, breaks, f, true, true, 0);
}

}  // namespace
