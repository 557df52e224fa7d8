// Job files far larger than any typed by hand: a search text of megabytes and many lines, and a
// list of hundreds of thousands of pairs. Reading and writing them takes time linear in their size.
// A step that copies or walks everything before it for each piece (the toolkit's XML loader joined
// a text piece by piece; adding a child walked all its siblings first) makes these sizes take
// minutes instead of about a second; each case runs in a child process with a CPU budget many
// times what the linear work needs, so such a step fails the case rather than stalls the suite.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "run/ScriptFile.h"

namespace {

constexpr rlim_t kCpuBudgetSeconds = 20;

// The wait status of body run in a child limited to the CPU budget: a child over budget dies of
// SIGXCPU (or SIGKILL at the hard limit).
int RunWithinCpuBudget(const std::function<bool()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{kCpuBudgetSeconds, kCpuBudgetSeconds + 5};
        setrlimit(RLIMIT_CPU, &limit);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string Describe(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (over its CPU budget?)";
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// ThreadSanitizer runs these many times slower than a plain build does (scripts/test --tsan): a
// CPU budget says nothing there, and they start no thread of their own for it to check.
bool UnderThreadSanitizer()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

TEST(BigJobFile, ALongSearchTextOfManyLinesIsReadBackWhole)
{
    if (UnderThreadSanitizer())
        GTEST_SKIP() << "a CPU budget under ThreadSanitizer";
    TempFolder dir;
    const wxString path = dir.File("long.jxx");
    const int status = RunWithinCpuBudget([&] {
        // 4 MB in 150,000 lines: each line break is a character reference of its own in the file.
        wxString text;
        text.reserve(4200000);
        for (int i = 0; i < 150000; ++i)
            text << "line " << i << " of a long search text\r\n";
        CStringPairArray pairs;
        pairs.push_back(std::make_unique<CStringPair>());
        pairs[0]->searchText = text;
        if (!SaveScript(path, pairs, nullptr))
            return false;
        CStringPairArray loaded;
        return LoadScript(path, loaded, nullptr) && loaded.size() == 1 && loaded[0]->searchText == text;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

TEST(BigJobFile, AListOfManyPairsIsWrittenAndReadBack)
{
    if (UnderThreadSanitizer())
        GTEST_SKIP() << "a CPU budget under ThreadSanitizer";
    TempFolder dir;
    const wxString path = dir.File("many.jxx");
    const int status = RunWithinCpuBudget([&] {
        constexpr int kPairs = 150000;
        {
            CStringPairArray pairs;
            pairs.reserve(kPairs);
            for (int i = 0; i < kPairs; ++i) {
                pairs.push_back(std::make_unique<CStringPair>());
                pairs.back()->searchText = wxString::Format("s%d", i);
                pairs.back()->replaceText = wxString::Format("r%d", i);
            }
            if (!SaveScript(path, pairs, nullptr))
                return false;
        }
        CStringPairArray loaded;
        return LoadScript(path, loaded, nullptr) && loaded.size() == size_t(kPairs) &&
               loaded.back()->searchText == wxString::Format("s%d", kPairs - 1) &&
               loaded[kPairs / 2]->replaceText == wxString::Format("r%d", kPairs / 2);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}
