#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "platform/FileInfo.h"
#include "platform/ReplaceJournal.h"
#include "platform/RewriteRecovery.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"

// A replace run killed at a step of its commits, and the next run, which finishes what the dead
// one left half done and says so.
namespace {

// The kill: the n-th step of one kind, counted once g_afterSyncs syncs have passed.
FileStep g_killStep = FileStep::Write;
int g_killAt = 0;
int g_afterSyncs = 0;
int g_seen = 0;
int g_syncs = 0;
int KillHook(FileStep step)
{
    if (g_syncs >= g_afterSyncs && step == g_killStep && ++g_seen == g_killAt) raise(SIGKILL);
    if (step == FileStep::Sync) ++g_syncs;
    return 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::string Replaced(std::string text)
{
    for (size_t at = text.find("cat"); at != std::string::npos; at = text.find("cat", at + 3))
        text.replace(at, 3, "dog");
    return text;
}

// The process folders in the private one, and the files in the journal, besides this process's.
std::set<std::string> Leftovers()
{
    std::set<std::string> out;
    const std::string own = PathToBytes(GetProcessTempDir());
    for (const std::string& name : TreeEntries(PathToBytes(GetPrivateTempDir())))
        if (name.rfind(own.substr(own.rfind('/') + 1) + "/", 0) != 0) out.insert("temp: " + name);
    for (const std::string& name : TreeEntries(GetReplaceJournalDir()))
        if (name.rfind("s-", 0) != 0) out.insert("journal: " + name);
    return out;
}

class RecoveryRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.promptMode = 2;
        options.bufferSize = 4096;
    }

    void Replace(const std::vector<wxString>& names, ReplaceResult& result)
    {
        CFileArray files;
        AddFiles(files, dir.Path(), names);
        auto pair = MakeReplacePair("cat", "dog");
        RunReplace(files, {pair.get()}, options, nullptr, result);
    }

    // The same replace in a child process, killed at the n-th step of kind; false when the run
    // ended before that step came.
    bool KilledReplace(const std::vector<wxString>& names, FileStep kind, int n, int afterSyncs = 0)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            g_killStep = kind;
            g_killAt = n;
            g_afterSyncs = afterSyncs;
            g_seen = g_syncs = 0;
            SetFileStepHook(&KillHook);
            ReplaceResult result;
            Replace(names, result);
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    std::string Path(const char* name) const { return PathToBytes(dir.File(name)); }

    TempFolder dir;
    CSearchOptions options;
};

// The first rows of the next run name each file it finished; the file holds its new content.
TEST_F(RecoveryRunTest, TheNextRunFinishesAnInterruptedRewriteAndSaysSo)
{
    const std::string old = std::string(100000, 'x') + "cat\n" + std::string(100000, 'y') + "cat\n";
    WriteRaw(Path("linked.txt"), old);
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("second-name").c_str()), 0);
    WriteRaw(Path("other.txt"), "a cat");
    // Killed in the middle of the copy into the file: its third write after the syncs of the
    // new content and of the record, when the first of its two changes is in and the second not.
    ASSERT_TRUE(KilledReplace({"linked.txt"}, FileStep::Write, 3, 2));
    const std::string half = ReadRaw(Path("linked.txt"));
    ASSERT_TRUE(half != old && half != Replaced(old)) << "neither old nor new, as a kill leaves it";

    ReplaceResult result;
    Replace({"other.txt"}, result);
    const std::vector<wxString> rows = result.gui.Level0Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Recovered an interrupted replace of " + dir.File("linked.txt"));
    EXPECT_EQ(ReadRaw(Path("linked.txt")), Replaced(old));
    EXPECT_EQ(ReadRaw(Path("second-name")), Replaced(old));
    EXPECT_EQ(ReadRaw(Path("other.txt")), "a dog");
    EXPECT_EQ(Leftovers(), std::set<std::string>{});

    // Nothing left to report the time after.
    ReplaceResult again;
    Replace({"other.txt"}, again);
    for (const wxString& row : again.gui.Level0Rows()) EXPECT_FALSE(row.Contains("interrupted")) << row;
}

// A rewrite in place whose write fails after its first block (a full disk, an I/O error): the
// row says the file is incomplete and will be completed, not that another program may own it;
// the file is not counted as replaced; the next run completes it first and says so.
TEST_F(RecoveryRunTest, ARewriteThatFailsPartWayIsCompletedByTheNextRun)
{
    const std::string old = std::string(100000, 'x') + "cat\n" + std::string(100000, 'y') + "cat\n";
    WriteRaw(Path("linked.txt"), old);
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("second-name").c_str()), 0);
    WriteRaw(Path("other.txt"), "a cat");
    // The second write into the file, after the syncs of the new content and of the record.
    static int s_writes;
    static int s_syncs;
    s_writes = s_syncs = 0;
    SetFileStepHook([](FileStep step) {
        if (step == FileStep::Sync)
            ++s_syncs;
        return step == FileStep::Write && s_syncs >= 2 && ++s_writes == 2 ? ENOSPC : 0;
    });
    ReplaceResult failed;
    Replace({"linked.txt"}, failed);
    SetFileStepHook(nullptr);
    ASSERT_EQ(s_writes, 2) << "the failure was not injected";
    EXPECT_EQ(failed.filesReplaced, 0);
    const std::string half = ReadRaw(Path("linked.txt"));
    EXPECT_TRUE(half != old && half != Replaced(old));
    const std::vector<wxString> rows = failed.gui.RowsUnder("linked.txt");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Error writing file (No space left on device): the file is incomplete; it will be "
                           "completed when the next replace or the program starts " +
                               dir.File("linked.txt"));

    ReplaceResult result;
    Replace({"other.txt"}, result);
    const std::vector<wxString> level0 = result.gui.Level0Rows();
    ASSERT_FALSE(level0.empty());
    EXPECT_EQ(level0.front(), "Recovered an interrupted replace of " + dir.File("linked.txt"));
    EXPECT_EQ(ReadRaw(Path("linked.txt")), Replaced(old));
    EXPECT_EQ(ReadRaw(Path("second-name")), Replaced(old));
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

// The file's own mode is never changed for the commit: a read-only file is read-only at every
// step, and both a renamed and a rewritten one come out read-only.
TEST_F(RecoveryRunTest, AReadOnlyFileStaysReadOnlyThroughout)
{
    WriteRaw(Path("renamed.txt"), "one cat");
    WriteRaw(Path("linked.txt"), "two cats");
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("second-name").c_str()), 0);
    for (const char* name : {"renamed.txt", "linked.txt"}) ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0);
    static std::string s_folder;
    static std::set<mode_t> s_modes;
    s_folder = PathToBytes(dir.Path());
    s_modes.clear();
    SetFileStepHook([](FileStep) {
        s_modes.insert(ModeOf(s_folder + "/renamed.txt"));
        s_modes.insert(ModeOf(s_folder + "/linked.txt"));
        return 0;
    });
    ReplaceResult result;
    Replace({"renamed.txt", "linked.txt"}, result);
    SetFileStepHook(nullptr);
    EXPECT_EQ(result.filesReplaced, 2);
    EXPECT_EQ(s_modes, std::set<mode_t>{0444});
    EXPECT_EQ(ReadRaw(Path("renamed.txt")), "one dog");
    EXPECT_EQ(ReadRaw(Path("second-name")), "two dogs");
    EXPECT_EQ(ModeOf(Path("renamed.txt")), 0444u);
    EXPECT_EQ(ModeOf(Path("linked.txt")), 0444u);
}

// Killed at each step of a run over plain, read-only and hard-linked files: after the next
// process's recovery every file holds exactly its old or its new content with its own mode and
// links, and no temporary file is left, neither beside the files nor in the private folder.
TEST_F(RecoveryRunTest, AKilledRunLeavesEveryFileWholeAndNothingBehind)
{
    const std::map<std::string, std::string> contents = {
        {"a.txt", "cat\n"},
        {"b.txt", std::string(30000, 'b') + "cat"},
        {"ro.txt", "read-only cat"},
        {"linked.txt", std::string(20000, 'l') + "cat" + std::string(20000, 'l')},
    };
    const std::map<std::string, mode_t> modes = {
        {"a.txt", 0644}, {"b.txt", 0600}, {"ro.txt", 0444}, {"linked.txt", 0444}};
    const std::vector<wxString> names = {"a.txt", "b.txt", "ro.txt", "linked.txt"};
    for (const FileStep kind : {FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "step kind " << int(kind) << ", number " << n);
            for (const auto& [name, content] : contents) {
                unlink(Path(name.c_str()).c_str());
                WriteRaw(Path(name.c_str()), content);
                ASSERT_EQ(chmod(Path(name.c_str()).c_str(), modes.at(name)), 0);
            }
            unlink(Path("second-name").c_str());
            ASSERT_EQ(link(Path("linked.txt").c_str(), Path("second-name").c_str()), 0);
            const bool killed = KilledReplace(names, kind, n);
            RecoverUnfinishedRewrites();
            ForgetReportedRecoveries();
            for (const auto& [name, content] : contents) {
                const std::string now = ReadRaw(Path(name.c_str()));
                EXPECT_TRUE(now == content || now == Replaced(content)) << name;
                EXPECT_EQ(ModeOf(Path(name.c_str())), modes.at(name)) << name;
            }
            EXPECT_EQ(ReadRaw(Path("second-name")), ReadRaw(Path("linked.txt")));
            struct stat st {};
            ASSERT_EQ(lstat(Path("linked.txt").c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, nlink_t(2));
            EXPECT_EQ(TreeEntries(PathToBytes(dir.Path())),
                      (std::set<std::string>{"a.txt", "b.txt", "linked.txt", "ro.txt", "second-name"}));
            EXPECT_EQ(Leftovers(), std::set<std::string>{});
            if (!killed) break;
        }
    }
}

}  // namespace
