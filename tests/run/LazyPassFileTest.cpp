/*
 * Runs real replaces on files in a temporary folder and checks the bytes, the counts and, where it
 * matters, the inode, times and error rows afterwards. A test writes its files, lists them, builds
 * the pairs and runs them through the fixture, then compares with a result it worked out in
 * memory, mostly by chaining ReplaceAll over the pairs in their order. Most tests repeat this over
 * several buffer sizes, so that the same hit falls at different places within a block. WriteSteps
 * hooks the file layer to count write steps or make one fail; its state is static and has to be
 * armed anew for each run. After each test the fixture checks that the set of pass files is the
 * same as before it.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <random>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "filemodel/TextForm.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"

// A replace makes a file's pass file only at the first byte that differs from what it reads; the
// bytes before are copied from the pass's source then. These tests put the first difference in
// every place a pass can meet it.
namespace {

// The UTF-8 byte order mark. It takes three bytes, so a hit after 13 bytes of body starts at byte
// 16 of the file.
const std::string kMark8 = "\xEF\xBB\xBF";

// Every occurrence replaced left to right without overlap, as a literal pass does; count gets
// the number replaced.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, int64_t* count = nullptr)
{
    // The search resumes behind the inserted text, so a replacement that contains the search text
    // is not searched again: "b" by "abab" ends after one round per original b. The search text
    // must not be empty, as an empty one is found at every position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        // Added to and never reset, so that one counter can run through several pairs and repeats;
        // callers start it at 0.
        if (count) ++*count;
    }
    return text;
}

// Lines of letters none of the tests searches for.
std::string Filler(size_t length, unsigned seed = 1)
{
    // The same length and seed give the same text each time, which lets a test call this again for
    // the expected bytes instead of keeping them. Different seeds keep the stretches of one file
    // distinct, so bytes copied from the wrong place show up in the comparison.
    std::mt19937 gen(seed);
    // There is no a, b, c, n, o, t or digit here, so "cat", "none" or "[0-9]" cannot turn up by
    // chance. A z can, so "zz" may occur in the filler; tests that search for it take their
    // expected count from ReplaceAll over the whole text.
    static const char letters[] = "qrsuvwxyz ";
    std::string out;
    while (out.size() < length) out += (gen() % 12 == 0) ? '\n' : letters[gen() % (sizeof letters - 1)];
    return out;
}

// Finds pass files by the "jx" that starts the last part of their path. For a name without a
// slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is compared. The folder is
// asked for on each call, so the result follows a change of the temporary folder during a test.
std::set<std::string> PassFiles()
{
    std::set<std::string> out;
    // Pass files lie in the process's own folder inside the private one.
    for (const std::string& name : TreeEntries(GetPrivateTempDir().ToStdString()))
        if (name.compare(name.rfind('/') + 1, 2, "jx") == 0) out.insert(name);
    return out;
}

// Counts (and optionally fails, from the n-th on counted from 1) the write steps of a run.
struct WriteSteps {
    // Static because the hook is a plain function without an object. Seen holds the write steps
    // since Arm, the failed one included.
    static int seen;
    // Only the step whose number equals this fails; the ones after it go through again. As seen is
    // at least 1 when compared, 0 matches no step and turns the hook into a mere counter.
    static int failAt;
    static bool fired;
    static int Hook(FileStep step)
    {
        if (step != FileStep::Write) return 0;
        if (++seen != failAt) return 0;
        // Lets a caller tell a run that failed at step n from one that had fewer than n write
        // steps.
        fired = true;
        return ENOSPC;
    }
    static void Arm(int n)
    {
        seen = 0;
        failAt = n;
        fired = false;
        SetFileStepHook(&Hook);
    }
    // Removes the hook but keeps seen and fired, which the tests read after the run.
    static void Disarm() { SetFileStepHook(nullptr); }
};
int WriteSteps::seen = 0;
int WriteSteps::failAt = 0;
bool WriteSteps::fired = false;

class LazyPassFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.promptMode = 2;
        options.textAsUtf8 = true;
        // Taken before the test runs, so that pass files already lying there are not blamed on it.
        passFilesBefore = PassFiles();
    }
    void TearDown() override
    {
        // Also done here, since a test body left between Arm and Disarm would otherwise pass its
        // hook on to the tests that follow.
        SetFileStepHook(nullptr);
        EXPECT_EQ(PassFiles(), passFilesBefore) << "a pass file was left behind";
    }
    void Write(const wxString& name, const std::string& bytes) { WriteBytes(dir.File(name), bytes); }
    std::string Read(const wxString& name) { return ReadBytes(dir.File(name)); }
    // Clears the list first, because the loops list the same names again in each round. Call it
    // after Write, so that the files exist when they are added.
    void List(const std::vector<wxString>& names)
    {
        files.Clear();
        AddFiles(files, dir.Path(), names);
    }
    void Replace(const std::vector<CStringPair*>& pairs, ReplaceResult& result, IRunPrompts* prompts = nullptr)
    {
        RunReplace(files, pairs, options, prompts, result);
    }

    TempFolder dir;
    CFileArray files;
    CSearchOptions options;
    std::set<std::string> passFilesBefore;
};

TEST_F(LazyPassFileTest, AHitInALateBlockKeepsEveryByteBeforeIt)
{
    struct Case {
        size_t before;
        size_t after;
        const char* replace;
    };
    // The numbers place the hit around multiples of the small buffers. With 16 bytes, 15 before
    // puts the c at byte 15 and the a and t at 16 and 17, while 16 before starts the hit exactly
    // on the boundary. With 100 * 1024 every one of these files fits into a single buffer.
    const std::vector<Case> cases = {
        {0, 0, "dog"},    {0, 40, "dog"},  {1, 0, "doggy"}, {15, 1, ""},     {16, 16, "dog"},
        {17, 3, "d"},     {300, 0, "dog"}, {301, 77, ""},   {5000, 5, "dog"}, {5000, 3000, "horse"},
    };
    for (const int bufferSize : {16, 20, 64, 1024, 100 * 1024}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", " << c.before << " bytes before, "
                                            << c.after << " after, by \"" << c.replace << "\"");
            options.bufferSize = bufferSize;
            // A second hit further on: writing goes on after the copied prefix.
            const std::string original = Filler(c.before, 2) + "cat" + Filler(c.after, 3) + "cat" + Filler(9, 4);
            Write("f.txt", original);
            List({"f.txt"});
            auto pair = MakeReplacePair("cat", c.replace);
            ReplaceResult result;
            Replace({pair.get()}, result);
            EXPECT_EQ(Read("f.txt"), ReplaceAll(original, "cat", c.replace));
            EXPECT_EQ(result.replacements, 2);
            EXPECT_EQ(result.filesReplaced, 1);
        }
    }
}

// Pass files on another file system than the files (a temporary folder in memory): the kernel
// cannot copy between the two, and the bytes before the first change are copied by reading them.
TEST_F(LazyPassFileTest, TheCopyWorksAcrossFileSystems)
{
    // A writable array, not a pointer to a literal, because mkdtemp puts the name it made in place
    // of the six X.
    char shm[] = "/dev/shm/qm-lazy-XXXXXX";
    if (!mkdtemp(shm)) GTEST_SKIP() << "no /dev/shm";
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because the setenv below may invalidate what getenv returned. After that
    // the pointer serves only to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", shm, 1);
    // Finding the prefix at position 0 shows that the private folder has really moved under the
    // new one; otherwise both sides would lie on the same file system and the test would prove
    // nothing.
    ASSERT_EQ(GetPrivateTempDir().ToStdString().rfind(shm, 0), 0u);
    for (const int bufferSize : {16, 100 * 1024}) {
        for (const size_t before : {size_t(10), size_t(100000)}) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", " << before << " bytes before");
            options.bufferSize = bufferSize;
            const std::string original = Filler(before, 26) + "cat" + Filler(50, 27);
            Write("f.txt", original);
            List({"f.txt"});
            auto first = MakeReplacePair("cat", "dog");
            // This pair finds what the first one wrote, so the second pass has to read the first
            // one's output: cat becomes dog, then cow.
            auto second = MakeReplacePair("dog", "cow");
            ReplaceResult result;
            Replace({first.get(), second.get()}, result);
            EXPECT_EQ(Read("f.txt"), ReplaceAll(ReplaceAll(original, "cat", "dog"), "dog", "cow"));
        }
    }
    // This check and the removal below have to come before the variable is restored, since both
    // look up the private folder through it. The restore in turn has to precede TearDown, which
    // compares with a list taken from the usual folder.
    EXPECT_TRUE(PassFiles().empty());
    wxFileName::Rmdir(GetPrivateTempDir(), wxPATH_RMDIR_RECURSIVE);
    if (saved) {
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    wxFileName::Rmdir(shm, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(LazyPassFileTest, AByteOrderMarkIsCopiedBeforeTheFirstChange)
{
    for (const int bufferSize : {16, 64, 1024}) {
        // Counted with the three bytes of the mark, the hit starts at byte 3, 4, 16, 17 or 203. So
        // with a 16 byte buffer it falls right on the first boundary once and just behind it once.
        for (const size_t before : {size_t(0), size_t(1), size_t(13), size_t(14), size_t(200)}) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", " << before << " bytes before the hit");
            options.bufferSize = bufferSize;
            const std::string body = Filler(before, 5) + "cat" + Filler(20, 6);
            Write("f.txt", kMark8 + body);
            // The same mark and leading text without a hit: this file has to keep its bytes and
            // must not count as replaced.
            Write("none.txt", kMark8 + body.substr(0, before));
            List({"f.txt", "none.txt"});
            auto pair = MakeReplacePair("cat", wxString::FromUTF8("d\xC3\xB6g"));
            ReplaceResult result;
            Replace({pair.get()}, result);
            EXPECT_EQ(Read("f.txt"), kMark8 + ReplaceAll(body, "cat", "d\xC3\xB6g"));
            EXPECT_EQ(Read("none.txt"), kMark8 + body.substr(0, before));
            EXPECT_EQ(result.filesReplaced, 1);
        }
    }
}

TEST_F(LazyPassFileTest, Utf16FilesAreCopiedWholeUnitsBeforeTheFirstChange)
{
    for (const int form : {int(TextFormUtf16LE), int(TextFormUtf16BE)}) {
        for (const int bufferSize : {16, 20, 64}) {
            for (const size_t before : {size_t(0), size_t(7), size_t(8), size_t(150)}) {
                SCOPED_TRACE(testing::Message() << "form " << form << ", buffer " << bufferSize << ", " << before
                                                << " characters before");
                options.bufferSize = bufferSize;
                // The filler is ASCII, so before counts characters as well as bytes; in UTF-16
                // each of them takes two bytes. The two letters added here lie outside ASCII and
                // belong to the part that is copied, so a wrong conversion of the unchanged text
                // would show too.
                const wxString head = wxString::FromUTF8(Filler(before, 7)) + L"\u00e4\u20ac";
                // The character between the hits lies beyond U+FFFF and takes two UTF-16 units,
                // which must stay together and in order when writing goes on after the first hit.
                const wxString text = head + L"cat \U0001F600 cat" + L"\n\u00fc";
                Write("f.txt", Encode(text, form, true));
                List({"f.txt"});
                auto pair = MakeReplacePair("cat", L"d\u00f6g");
                ReplaceResult result;
            Replace({pair.get()}, result);
                wxString expected = text;
                expected.Replace("cat", L"d\u00f6g");
                EXPECT_EQ(Read("f.txt"), Encode(expected, form, true));
                EXPECT_EQ(result.replacements, 2);
            }
        }
    }
}

TEST_F(LazyPassFileTest, TextsAddedAtTopOrBottomOfFilesWithAndWithoutHits)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> pairs;  // operation, search
        // hit.txt, none.txt, empty.txt, mark.txt afterwards
        std::vector<std::string> after;
    };
    const std::string hit = Filler(40, 8) + "cat" + Filler(30, 9);
    const std::string none = Filler(70, 10);
    // Text added at the top goes behind a byte order mark, not before it. An empty file becomes
    // just the added text, but stays empty when the only pair searches for hits. The "x" given
    // with the add operations leaves no trace in the expected texts.
    const std::vector<Case> cases = {
        {"top", {{ReplaceAddAtTop, "x"}}, {"NEW" + hit, "NEW" + none, "NEW", kMark8 + "NEW" + hit}},
        {"bottom", {{ReplaceAddAtBottom, "x"}}, {hit + "NEW", none + "NEW", "NEW", kMark8 + hit + "NEW"}},
        {"hits, then bottom",
         {{ReplaceHits, "cat"}, {ReplaceAddAtBottom, "x"}},
         {ReplaceAll(hit, "cat", "NEW") + "NEW", none + "NEW", "NEW", kMark8 + ReplaceAll(hit, "cat", "NEW") + "NEW"}},
        {"top, then hits",
         {{ReplaceAddAtTop, "x"}, {ReplaceHits, "cat"}},
         {"NEW" + ReplaceAll(hit, "cat", "NEW"), "NEW" + none, "NEW", kMark8 + "NEW" + ReplaceAll(hit, "cat", "NEW")}},
        {"hits only",
         {{ReplaceHits, "cat"}},
         {ReplaceAll(hit, "cat", "NEW"), none, "", kMark8 + ReplaceAll(hit, "cat", "NEW")}},
    };
    for (const int bufferSize : {16, 1024}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", buffer " << bufferSize);
            options.bufferSize = bufferSize;
            Write("hit.txt", hit);
            Write("none.txt", none);
            Write("empty.txt", "");
            Write("mark.txt", kMark8 + hit);
            List({"hit.txt", "none.txt", "empty.txt", "mark.txt"});
            // Owns the pairs while the vector below holds plain pointers to them, so it has to
            // live until Replace returns. Its growth moves only the unique_ptr objects and not the
            // pairs, so pointers taken earlier stay valid.
            std::vector<std::unique_ptr<CStringPair>> owned;
            std::vector<CStringPair*> pairs;
            for (const auto& p : c.pairs) {
                owned.push_back(MakeReplacePair(p.second, "NEW", p.first));
                pairs.push_back(owned.back().get());
            }
            ReplaceResult result;
            Replace(pairs, result);
            EXPECT_EQ(Read("hit.txt"), c.after[0]);
            EXPECT_EQ(Read("none.txt"), c.after[1]);
            EXPECT_EQ(Read("empty.txt"), c.after[2]);
            EXPECT_EQ(Read("mark.txt"), c.after[3]);
        }
    }
}

// A pass that replaced nothing leaves no output: the next pass reads what it read, and the
// file's new content is the newest output, however many passes without hits follow it.
TEST_F(LazyPassFileTest, PairsWithoutHitsAroundPairsWithHits)
{
    const std::string tail = Filler(100, 11);
    const std::string original = Filler(50, 12) + "one two three" + tail;
    // Order matters where one pair makes the other's search text. With two to zz and then zz to
    // ww, "one two three" ends as "one ww three"; the other way round it ends as "one zz three".
    // Pairs without hits stand before, between and after to show that the newest output is carried
    // past them.
    const std::vector<std::vector<std::pair<const char*, const char*>>> lists = {
        {{"none", "X"}, {"two", "2"}},
        {{"two", "2"}, {"none", "X"}},
        {{"two", "2"}, {"none", "X"}, {"nix", "Y"}},
        {{"none", "X"}, {"two", "2"}, {"nix", "Y"}, {"three", "3"}},
        {{"two", "zz"}, {"zz", "ww"}},
        {{"zz", "ww"}, {"two", "zz"}},
        {{"two", "zz"}, {"none", "X"}, {"zz", "ww"}},
        {{"two", "zz"}, {"none", "X"}, {"zz", "ww"}, {"nix", "Y"}},
        {{"none", "X"}, {"nix", "Y"}},
    };
    for (const int bufferSize : {16, 1024}) {
        for (size_t i = 0; i < lists.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "list " << i << ", buffer " << bufferSize);
            options.bufferSize = bufferSize;
            Write("f.txt", original);
            List({"f.txt"});
            std::vector<std::unique_ptr<CStringPair>> owned;
            std::vector<CStringPair*> pairs;
            std::string expected = original;
            int64_t replacements = 0;
            for (const auto& p : lists[i]) {
                owned.push_back(MakeReplacePair(p.first, p.second));
                pairs.push_back(owned.back().get());
                expected = ReplaceAll(expected, p.first, p.second, &replacements);
            }
            // Armed with 0 to count without failing anything; the count is used below for the
            // lists that replace nothing.
            WriteSteps::Arm(0);
            ReplaceResult result;
            Replace(pairs, result);
            WriteSteps::Disarm();
            EXPECT_EQ(Read("f.txt"), expected);
            EXPECT_EQ(result.replacements, replacements);
            EXPECT_EQ(result.filesReplaced, replacements > 0 ? 1 : 0);
            if (replacements == 0) {
                EXPECT_EQ(WriteSteps::seen, 0) << "a file without hits was written";
            }
        }
    }
}

TEST_F(LazyPassFileTest, RepeatedPassesReadTheNewestOutput)
{
    struct Case {
        std::string text;
        std::vector<std::tuple<const char*, const char*, int>> pairs;  // search, replace, repeat count
    };
    // Eight a, with "aa" by "a", shrink to 4, 2 and 1 in three passes, making 4 + 2 + 1 = 7
    // replacements. With nine repeats the last six find nothing and the count stays 7. "ab" by
    // "aab" has one hit in each pass and ends as "aaaab" after three.
    const std::vector<Case> cases = {
        {Filler(30, 13) + "aaaaaaaa" + Filler(5, 14), {{"aa", "a", 3}}},
        {Filler(30, 13) + "aaaaaaaa", {{"aa", "a", 2}}},
        {Filler(30, 13) + "aaaaaaaa", {{"aa", "a", 9}}},
        {"b" + Filler(40, 15), {{"b", "c", 1}, {"zz", "z", 3}}},
        {"b" + Filler(40, 15) + "zzzz", {{"none", "c", 3}, {"zz", "z", 3}}},
        {Filler(40, 15) + "ab", {{"ab", "aab", 3}, {"nix", "c", 2}}},
        {Filler(40, 15) + "qq", {{"nix", "c", 4}}},
    };
    for (const int bufferSize : {16, 1024}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << ", buffer " << bufferSize);
            options.bufferSize = bufferSize;
            Write("f.txt", cases[i].text);
            List({"f.txt"});
            std::vector<std::unique_ptr<CStringPair>> owned;
            std::vector<CStringPair*> pairs;
            std::string expected = cases[i].text;
            int64_t replacements = 0;
            for (const auto& [search, replace, repeat] : cases[i].pairs) {
                owned.push_back(MakeReplacePair(search, replace));
                owned.back()->repeatCount = repeat;
                pairs.push_back(owned.back().get());
                // All repeats of a pair come before the next pair, each working on the result of
                // the one before.
                for (int k = 0; k < repeat; ++k) expected = ReplaceAll(expected, search, replace, &replacements);
            }
            ReplaceResult result;
            Replace(pairs, result);
            EXPECT_EQ(Read("f.txt"), expected);
            EXPECT_EQ(result.replacements, replacements);
        }
    }
}

TEST_F(LazyPassFileTest, DeclinedHitsBeforeAnAcceptedOneStayInTheCopy)
{
    // Three hits in separate blocks; each answer list is given to them in turn.
    const std::string parts[] = {Filler(40, 16), Filler(40, 17), Filler(40, 18), Filler(10, 19)};
    // The hits start at bytes 40, 83 and 126. With a 16 byte buffer these lie in the blocks from
    // 32, 80 and 112, while with 1024 all three share one block.
    const std::string original = parts[0] + "cat" + parts[1] + "cat" + parts[2] + "cat" + parts[3];
    struct Case {
        std::vector<int> answers;
        std::string after;
        int fileQuestions;
    };
    // As the results show, wxID_NO keeps one hit, wxID_OK replaces one, wxID_YES replaces that hit
    // and the rest, and wxID_RETRY leaves the file unchanged here. The question about the file
    // comes only after a hit was accepted singly, so the last two cases expect none.
    const std::vector<Case> cases = {
        {{wxID_NO, wxID_OK, wxID_NO}, parts[0] + "cat" + parts[1] + "dog" + parts[2] + "cat" + parts[3], 1},
        {{wxID_NO, wxID_NO, wxID_OK}, parts[0] + "cat" + parts[1] + "cat" + parts[2] + "dog" + parts[3], 1},
        // "Rest of file" also answers the question about the file.
        {{wxID_NO, wxID_YES}, parts[0] + "cat" + parts[1] + "dog" + parts[2] + "dog" + parts[3], 0},
        {{wxID_NO, wxID_NO, wxID_NO}, original, 0},
        {{wxID_NO, wxID_RETRY}, original, 0},
    };
    options.promptMode = 0;
    for (const int bufferSize : {16, 1024}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << ", buffer " << bufferSize);
            options.bufferSize = bufferSize;
            Write("f.txt", original);
            List({"f.txt"});
            size_t next = 0;
            ScriptedPrompts prompts([&](const wxString& kind, const wxString&) {
                // Answered apart from the list, so that a question about the file does not use up
                // an answer meant for a hit. A hit question beyond the end of the list gets
                // wxID_CANCEL instead of reading past it.
                if (kind == "file") return int(wxYES);
                return next < cases[i].answers.size() ? cases[i].answers[next++] : int(wxID_CANCEL);
            });
            auto pair = MakeReplacePair("cat", "dog");
            ReplaceResult result;
            Replace({pair.get()}, result, &prompts);
            EXPECT_EQ(Read("f.txt"), cases[i].after);
            EXPECT_EQ(result.filesReplaced, cases[i].after == original ? 0 : 1);
            EXPECT_EQ(std::count(prompts.asked.begin(), prompts.asked.end(), "file"), cases[i].fileQuestions);
        }
    }
}

// Each write step of a replace failed in turn, the copy of the unchanged bytes first among them:
// the original stays as it was and the failure is a row under the file.
TEST_F(LazyPassFileTest, AFailedCopyOrWriteLeavesTheOriginal)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> pairs;  // operation, search; all replaced by "dog"
        std::string error;
    };
    const std::vector<Case> cases = {
        {"one pair", {{ReplaceHits, "cat"}}, "Error writing to temp file"},
        {"pairs around a pair without hits",
         {{ReplaceHits, "cat"}, {ReplaceHits, "none"}, {ReplaceHits, "dog"}},
         "Error writing to temp file"},
        {"bottom", {{ReplaceAddAtBottom, "x"}}, "Error writing replace string to temp file"},
    };
    const std::string original = Filler(200, 20) + "cat" + Filler(100, 21) + "cat" + Filler(10, 22);
    for (const Case& c : cases) {
        int failures = 0;
        // Raises the number of the failing write until a run gets by without reaching it. That
        // tries each write step once without the test having to know how many there are; 100 is
        // only a bound on the loop.
        for (int n = 1; n < 100; ++n) {
            SCOPED_TRACE(testing::Message() << c.name << ", write " << n << " fails");
            options.bufferSize = 64;
            Write("f.txt", original);
            struct stat before;
            ASSERT_EQ(stat(dir.File("f.txt").fn_str(), &before), 0);
            List({"f.txt"});
            std::vector<std::unique_ptr<CStringPair>> owned;
            std::vector<CStringPair*> pairs;
            for (const auto& p : c.pairs) {
                owned.push_back(MakeReplacePair(p.second, "dog", p.first));
                pairs.push_back(owned.back().get());
            }
            WriteSteps::Arm(n);
            ReplaceResult result;
            Replace(pairs, result);
            WriteSteps::Disarm();
            // This run had fewer than n write steps, so nothing failed and the replace has to have
            // gone through.
            if (!WriteSteps::fired) {
                EXPECT_NE(Read("f.txt"), original);
                EXPECT_EQ(result.filesReplaced, 1);
                break;
            }
            ++failures;
            struct stat after;
            ASSERT_EQ(stat(dir.File("f.txt").fn_str(), &after), 0);
            EXPECT_EQ(Read("f.txt"), original);
            // Equal bytes alone would not rule out that a new file took the original's place; the
            // inode shows that it is still the same file.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(result.filesReplaced, 0);
            const std::vector<wxString> rows = result.gui.RowsUnder("f.txt");
            ASSERT_FALSE(rows.empty());
            // The first write step is the copy of the bytes before the first change; the last
            // ones are the commit's.
            const wxString row = rows.back();
            if (n == 1) {
                EXPECT_EQ(row, c.error + " " + dir.File("f.txt"));
            } else {
                EXPECT_TRUE(row.StartsWith("Error writing to temp file ") ||
                            row.StartsWith("Error writing replace string to temp file ") ||
                            row.StartsWith("Error writing (another app may own it) file"))
                    << row;
                EXPECT_TRUE(row.EndsWith(" " + dir.File("f.txt"))) << row;
            }
            // Nothing else may remain beside the file, whichever step failed, such as a half
            // written replacement.
            EXPECT_EQ(TreeEntries(dir.Path().ToStdString()), std::set<std::string>({"f.txt"}));
        }
        // Without this the test would also pass if the hook never fired and the loop ended in its
        // first round.
        EXPECT_GT(failures, 0) << c.name;
    }
}

// A write the system refuses (the file size limit stands in for a full disk), wherever the
// gathered writes meet it: the original stays and the failure is reported under the file.
TEST_F(LazyPassFileTest, ARefusedWriteLeavesTheOriginal)
{
    // Built from 400 pieces of 997 + 3 bytes, exactly 400000 in all, each with its own seed. "dog"
    // is as long as "cat", so the full output has that size too and goes beyond every limit below,
    // even 390000.
    std::string original;
    while (original.size() < 400000) original += Filler(997, unsigned(original.size())) + "cat";
    // Written once for all rounds, as each failed replace has to leave it as it was for the next.
    Write("f.txt", original);
    for (const rlim_t limit : {rlim_t(10), rlim_t(70000), rlim_t(150000), rlim_t(390000)}) {
        for (const int bufferSize : {64, 100 * 1024}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << ", buffer " << bufferSize);
            options.bufferSize = bufferSize;
            List({"f.txt"});
            auto pair = MakeReplacePair("cat", "dog");
            struct rlimit saved;
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
            struct rlimit lowered = saved;
            // Only the soft limit is lowered. The hard one stays, so the process may raise the
            // soft limit back to its old value without special rights.
            lowered.rlim_cur = limit;
            // Has to come before the limit is lowered: by default this signal ends the process,
            // and only when it is ignored does the write return an error that the replace can
            // report.
            sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
            ReplaceResult result;
            Replace({pair.get()}, result);
            // Restored before the checks, because the limit holds for the whole process, including
            // the files that test output may go to.
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, previous);
            EXPECT_EQ(Read("f.txt"), original);
            EXPECT_EQ(result.filesReplaced, 0);
            const std::vector<wxString> rows = result.gui.RowsUnder("f.txt");
            ASSERT_FALSE(rows.empty());
            EXPECT_TRUE(rows.back().StartsWith("Error writing")) << rows.back();
            EXPECT_TRUE(rows.back().EndsWith(" " + dir.File("f.txt"))) << rows.back();
            EXPECT_EQ(TreeEntries(dir.Path().ToStdString()), std::set<std::string>({"f.txt"}));
        }
    }
}

TEST_F(LazyPassFileTest, FilesWithoutHitsKeepTheirInodeAndTimes)
{
    struct File {
        const char* name;
        std::string bytes;
    };
    // Only b.txt contains "cat", at byte 304 of 307, so with a 64 byte buffer the hit lies in the
    // fifth block and everything before it is unchanged text.
    const std::vector<File> all = {
        {"a.txt", Filler(5000, 23)},
        {"b.txt", "dog " + Filler(300, 24) + "cat"},
        {"c.txt", kMark8 + Filler(100, 25)},
        {"d.txt", Encode(L"no hits \u00e4", TextFormUtf16LE, true)},
        {"e.txt", ""},
    };
    options.bufferSize = 64;
    std::vector<wxString> names;
    for (const File& f : all) {
        Write(f.name, f.bytes);
        // A fixed time in the past, with a fraction of a second, so that a rewritten file stands
        // out by its new time and a restored time that lost its nanoseconds does too.
        SetFileWriteTime(dir.File(f.name), timespec{1000000000, 123456789});
        names.push_back(f.name);
    }
    List(names);
    std::map<std::string, struct stat> before;
    // Read only after the write times were set, since setting them changes the ctime that is
    // compared below.
    for (const File& f : all) ASSERT_EQ(stat(dir.File(f.name).fn_str(), &before[f.name]), 0);
    auto pair = MakeReplacePair("cat", "cow");
    WriteSteps::Arm(0);
    ReplaceResult result;
            Replace({pair.get()}, result);
    WriteSteps::Disarm();
    EXPECT_EQ(result.filesReplaced, 1);
    // The one file with a hit: its copy and its replacement, then the commit's write.
    EXPECT_LE(WriteSteps::seen, 4);
    for (const File& f : all) {
        SCOPED_TRACE(f.name);
        struct stat after;
        ASSERT_EQ(stat(dir.File(f.name).fn_str(), &after), 0);
        if (std::string(f.name) == "b.txt") {
            EXPECT_EQ(Read(f.name), ReplaceAll(f.bytes, "cat", "cow"));
            continue;
        }
        EXPECT_EQ(Read(f.name), f.bytes);
        EXPECT_EQ(after.st_ino, before[f.name].st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before[f.name].st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before[f.name].st_mtim.tv_nsec);
        // The ctime cannot be set by a program the way the write time can, so it gives away a file
        // that was touched and then had its old write time put back.
        EXPECT_EQ(after.st_ctim.tv_sec, before[f.name].st_ctim.tv_sec);
        EXPECT_EQ(after.st_ctim.tv_nsec, before[f.name].st_ctim.tv_nsec);
    }
}

TEST_F(LazyPassFileTest, PatternHitsInLateBlocks)
{
    for (const int bufferSize : {16, 64, 1024}) {
        for (const size_t before : {size_t(0), size_t(30), size_t(500)}) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", " << before << " bytes before");
            options.bufferSize = bufferSize;
            // The filler has no digits, so the pattern finds just the 1 and the 7. With 30 bytes
            // before, the 1 is at byte 31, the last of a 16 byte block, and the 7 is at byte 74.
            const std::string original = Filler(before, 28) + "a1 b" + Filler(40, 29) + "7c" + Filler(5, 30);
            Write("f.txt", original);
            Write("none.txt", Filler(before + 50, 31));
            List({"f.txt", "none.txt"});
            auto pair = MakeReplacePair("[0-9]", "#");
            pair->regularExpression = true;
            ReplaceResult result;
            Replace({pair.get()}, result);
            // ReplaceAll knows only literal text, so the pattern is imitated by one call for each
            // digit that occurs.
            EXPECT_EQ(Read("f.txt"), ReplaceAll(ReplaceAll(original, "1", "#"), "7", "#"));
            EXPECT_EQ(Read("none.txt"), Filler(before + 50, 31));
            EXPECT_EQ(result.replacements, 2);
            EXPECT_EQ(result.filesReplaced, 1);
        }
    }
}

// Random files, pairs and block sizes against a plain left-to-right replace of each pair in turn.
TEST_F(LazyPassFileTest, RandomPairsAndBlocksMatchAPlainReplace)
{
    // The fixed seed makes a failing round come back in the next run. Every later value depends on
    // the calls before it, so adding, dropping or moving a call to gen changes all the rounds that
    // follow.
    std::mt19937 gen(20261217);
    // Short texts over the few letters of the body, so that hits are frequent, overlap and
    // straddle blocks. Several replacements contain a search text, which gives later passes new
    // hits. "b" may even be replaced by "b", which changes no byte but still counts as a
    // replacement on both sides.
    const char* searches[] = {"ab", "ba", "aab", "b", "bq"};
    const char* replaces[] = {"", "x", "ba", "abab", "b"};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::string body;
        const size_t length = gen() % 200;
        for (size_t i = 0; i < length; ++i) body += "ab\nq"[gen() % 4];
        const bool mark = gen() % 4 == 0;
        // About one file in four gets the mark. The expected text is worked out from the body
        // alone and the mark is put in front again for the comparison, so it must neither be
        // matched nor lost.
        Write("f.txt", (mark ? kMark8 : std::string()) + body);
        List({"f.txt"});
        // Sizes from 16 to 55, mostly not powers of two, so block boundaries fall at changing
        // places in the text.
        options.bufferSize = int(16 + gen() % 40);
        std::vector<std::unique_ptr<CStringPair>> owned;
        std::vector<CStringPair*> pairs;
        std::string expected = body;
        int64_t replacements = 0;
        const int count = 1 + int(gen() % 3);
        for (int k = 0; k < count; ++k) {
            const char* search = searches[gen() % 5];
            const char* replace = replaces[gen() % 5];
            owned.push_back(MakeReplacePair(search, replace));
            owned.back()->repeatCount = 1 + int(gen() % 3);
            pairs.push_back(owned.back().get());
            for (int r = 0; r < owned.back()->repeatCount; ++r)
                expected = ReplaceAll(expected, search, replace, &replacements);
        }
        ReplaceResult result;
            Replace(pairs, result);
        // Ends the test at the first round that differs, whose number the trace gives, instead of
        // reporting all the rounds after it.
        ASSERT_EQ(Read("f.txt"), (mark ? kMark8 : std::string()) + expected);
        EXPECT_EQ(result.replacements, replacements);
    }
}

}  // namespace
