// The matcher's cost on the inputs that would make a literal reading of its steps quadratic,
// counted in units tested rather than timed: each stays within a small constant times the
// input length. Plus a pattern of 20,000 nodes on a thread with a small stack.
#include <pthread.h>

#include "EngineHarness.h"

using namespace engine_test;

namespace {

#ifdef QM_ENGINE_STATS_ON
std::string Repeat(const std::string& s, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i) out += s;
    return out;
}

uint64_t CostPerUnit(const std::string& pattern, const std::string& text, size_t* hits = nullptr,
                     Form f = Form::Ansi)
{
    auto s = MakeSearcher(pattern, f, true);
    const std::string bytes = Encode(text, f);
    const uint64_t before = engine_stats::unitTests;
    const RunResult r = RunSearcher(*s, bytes, f);
    if (hits) *hits = r.hits.size();
    return (engine_stats::unitTests - before) / (bytes.size() / UnitBytes(f));
}
#endif

TEST(EngineCost, HostileInputsStayLinear)
{
#ifndef QM_ENGINE_STATS_ON
    GTEST_SKIP() << "unit counting is compiled into debug builds only";
#else
    const size_t n = size_t(1) << 17;
    const std::string letters = [&] {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += char('a' + i % 26);
        return t;
    }();
    struct Row {
        const char* what;
        std::string pattern;
        std::string text;
    };
    std::string digitRuns;  // runs of 99 digits
    while (digitRuns.size() < n) digitRuns += std::string(99, '7') + "x";
    std::string longRuns;  // runs of 999 digits
    while (longRuns.size() < n) longRuns += std::string(999, '3') + "-";
    std::string letterRuns;  // runs of 99 two-byte letters in UTF-8
    while (letterRuns.size() < n) letterRuns += Repeat("\xC3\xA9", 99) + "x";
    std::string longLetterRuns;  // runs of 999 of them
    while (longLetterRuns.size() < n) longLetterRuns += Repeat("\xC3\xA9", 999) + "-";
    std::string aLine(n, 'a');
    std::string groupsPattern = "x";
    for (int i = 0; i < 30; ++i) groupsPattern += "(a|b)";
    std::string groupsText;
    for (size_t i = 0; groupsText.size() < n; ++i) groupsText += i % 7 == 0 ? 'x' : "ab"[i % 2];
    std::string digitFreeLines;
    while (digitFreeLines.size() < n) digitFreeLines += std::string(2000, 'q') + "\n";
    const std::vector<Row> rows = {
        {"set first, no member in the text", "+[0-9]", letters},
        {"set first before another set", "+[0-9]+[a-z]", letters},
        {"whitespace run over text without white space", "+[ \\t\\r\\n]", letters},
        {"exact count over runs one shorter", "+100[0-9]", digitRuns},
        {"exact count before a set", "+100[0-9]?", digitRuns},
        {"long exact count before a literal", "+1000[0-9]-", longRuns},
        {"long exact count after a set", "?+1000[0-9]", longRuns},
        {"exact count of a two-byte letter over runs one shorter", "+100[\xC3\xA9]", letterRuns},
        {"exact count of a two-byte letter before a set", "+100[\xC3\xA9]?", letterRuns},
        {"long exact count of a two-byte letter after a set", "?+1000[\xC3\xA9]", longLetterRuns},
        {"star between a frequent and an absent literal", "a*z", aLine},
        {"many groups", groupsPattern, groupsText},
        {"must-not exclusion over long lines", "*!(+[0-9])", digitFreeLines},
        {"literal over text without it", "needle", letters},
    };
    for (const Row& row : rows) {
        for (Form f : AllForms()) {
            const uint64_t cost = CostPerUnit(row.pattern, row.text, nullptr, f);
            EXPECT_LE(cost, 40u) << row.what << " " << FormName(f);
            std::cout << "[ cost     ] " << row.what << " " << FormName(f) << ": " << cost << " per unit\n";
        }
    }
#endif
}

// A head that repeats a group with an empty alternative settles at the scan position, having
// taken nothing, so it ends one unit before it. When the node after it then settles further on
// and the first node placed is a set, the skip after the failed attempt restarts just past that
// head: at the very position the attempt started from. Each attempt must still move on.
TEST(EngineCost, FailedAttemptsAlwaysMoveOn)
{
#ifndef QM_ENGINE_STATS_ON
    GTEST_SKIP() << "unit counting is compiled into debug builds only";
#else
    struct Row {
        const char* pattern;
        std::string text;
        std::vector<Hit> hits;
    };
    std::string spaced;  // "a a a ... ab aab"
    for (int i = 0; i < 200; ++i) spaced += "a ";
    spaced += "ab aab";
    const std::vector<Row> rows = {
        {"+(|a)+[a][b]", "a a ab aab", {{7, "aab"}}},
        {"+(|a)+[a][b]", spaced, {{403, "aab"}}},
        {"+(|a)+2-3[a]?[b]", " a aa b aab", {{8, "aab"}}},
        {"+(|a)+[b]$", "a b\nab", {{2, "b"}, {5, "b"}}},
    };
    for (const Row& row : rows) {
        for (Form f : AllForms()) {
            const uint64_t before = engine_stats::unitTests;
            const uint64_t bound = 1000 + 100 * uint64_t(row.text.size());
            engine_stats::unitBudget = before + bound;
            const RunResult r = RunPattern(row.pattern, row.text, f);
            const uint64_t cost = engine_stats::unitTests - before;
            engine_stats::unitBudget = UINT64_MAX;
            EXPECT_LE(cost, bound) << row.pattern << " " << FormName(f);
            EXPECT_EQ(r.hits, row.hits) << row.pattern << " " << FormName(f);
        }
    }
#endif
}

// Ignore Whitespace turns a block text of 10,000 words into 20,000 nodes.
std::string LongWhitespacePattern()
{
    std::string p;
    for (int i = 0; i < 10000; ++i) p += "w" + std::to_string(i) + "+[ \\t\\r\\n]";
    return p;
}

std::string LongWhitespaceText()
{
    std::string t = "intro ";
    for (int i = 0; i < 10000; ++i) t += "w" + std::to_string(i) + (i % 10 == 9 ? "\r\n" : " ");
    return t + "outro";
}

TEST(EngineCost, LongPatternCostIsLinear)
{
#ifndef QM_ENGINE_STATS_ON
    GTEST_SKIP() << "unit counting is compiled into debug builds only";
#else
    size_t hits = 0;
    const std::string text = LongWhitespaceText();
    const uint64_t cost = CostPerUnit(LongWhitespacePattern(), text, &hits);
    EXPECT_EQ(hits, 1u);
    EXPECT_LE(cost, 40u);
#endif
}

TEST(EngineCost, LongPatternOnSmallStack)
{
    struct Job {
        size_t hits = 0;
        int64_t maxLength = 0;
    } job;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        for (Form f : AllForms()) {
            auto s = MakeSearcher(LongWhitespacePattern(), f, false);
            j->maxLength = s->GetMaxMatchLength();
            j->hits += RunSearcher(*s, Encode(LongWhitespaceText(), f), f).hits.size();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.hits, 4u);
    EXPECT_EQ(job.maxLength, 10240);
}

}  // namespace
