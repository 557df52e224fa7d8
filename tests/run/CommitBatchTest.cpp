#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ReplaceRunUtil.h"
#include "platform/SafeReplace.h"
#include "run/CommitBatch.h"

namespace {

// Fails the n-th step of one kind (counted from 1) with ENOSPC; 0 fails none.
struct StepFailure {
    static FileStep kind;
    static int failAt;
    static int seen;
    static int Hook(FileStep step) { return step == kind && ++seen == failAt ? ENOSPC : 0; }
    static void Set(FileStep k, int n)
    {
        kind = k;
        failAt = n;
        seen = 0;
        SetFileStepHook(n > 0 ? &Hook : nullptr);
    }
};
FileStep StepFailure::kind = FileStep::Sync;
int StepFailure::failAt = 0;
int StepFailure::seen = 0;

struct NoHook {
    ~NoHook()
    {
        SetFileStepHook(nullptr);
        SetNamedSiblingTempsOnly(false);
    }
};

class CommitBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.Path().ToStdString();
        mkdir((root + "/one").c_str(), 0755);
        mkdir((root + "/two").c_str(), 0755);
    }
    // A prepared commit of content over path, its sync left out, as the run adds it.
    CCommitBatch::Entry Prepared(const std::string& relative, const std::string& content)
    {
        CCommitBatch::Entry entry;
        entry.path = root + "/" + relative;
        EXPECT_TRUE(GetFileInfo(wxString(entry.path), entry.readInfo));
        entry.out = std::make_unique<SafeReplace>(wxString(entry.path));
        EXPECT_TRUE(entry.out->Write(content));
        EXPECT_TRUE(entry.out->Prepare(false));
        return entry;
    }

    TempFolder dir;
    std::string root;
    NoHook restore;
};

TEST_F(CommitBatchTest, ContentNeverSyncedNeverTakesTheFilesPlace)
{
    WriteRaw(root + "/one/f.txt", "old");
    SafeReplace out(wxString(root + "/one/f.txt"));
    ASSERT_TRUE(out.Write(std::string("new")));
    ASSERT_TRUE(out.Prepare(false));
    EXPECT_FALSE(out.Finish());
    EXPECT_EQ(out.GetError(), EINVAL);
    EXPECT_EQ(ReadRaw(root + "/one/f.txt"), "old");

    SafeReplace again(wxString(root + "/one/f.txt"));
    ASSERT_TRUE(again.Write(std::string("new")));
    ASSERT_TRUE(again.Prepare(false));
    ASSERT_TRUE(again.SyncContent());
    EXPECT_EQ(again.GetRealFolder(), root + "/one");
    ASSERT_TRUE(again.FinishInBatch());
    EXPECT_EQ(ReadRaw(root + "/one/f.txt"), "new");
    EXPECT_EQ(TreeEntries(root), std::set<std::string>({"one/", "one/f.txt", "two/"}));
}

// The time of last write, kept by a rename (given before the sync) and by a rewrite in place
// (given after it); the mode stays the file's own either way.
TEST_F(CommitBatchTest, TheKeptTimeComesWithTheNewContent)
{
    const timespec old = {1000000000, 123456789};
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked);
        const std::string path = root + "/one/t.txt";
        unlink(path.c_str());
        unlink((root + "/two/link").c_str());
        WriteRaw(path, "old");
        chmod(path.c_str(), 0640);
        if (hardLinked) {
            ASSERT_EQ(link(path.c_str(), (root + "/two/link").c_str()), 0);
        }
        ASSERT_TRUE(SetFileWriteTime(wxString(path), old));
        SafeReplace out{wxString(path)};
        ASSERT_TRUE(out.Write(std::string("new content")));
        out.KeepWriteTime(old);
        ASSERT_TRUE(out.Prepare(false));
        EXPECT_EQ(out.IsInPlace(), hardLinked);
        ASSERT_TRUE(out.SyncContent());
        ASSERT_TRUE(out.Finish());
        EXPECT_TRUE(out.WriteTimeKept());
        FileInfo info;
        ASSERT_TRUE(GetFileInfo(wxString(path), info));
        EXPECT_EQ(info.writeTime.tv_sec, old.tv_sec);
        EXPECT_EQ(info.writeTime.tv_nsec, old.tv_nsec);
        EXPECT_EQ(info.mode & 07777, mode_t(0640));
        EXPECT_EQ(ReadRaw(path), "new content");
    }
}

// A batch over two folders, with named or unnamed temporaries: every file is committed in the
// order added unless its sync or its rename fails, or another program changed it after it was
// read; those keep what they hold, and no temporary is left.
TEST_F(CommitBatchTest, EachFileCommitsOrKeepsWhatItHolds)
{
    struct Case {
        const char* name;
        FileStep step;
        int failAt;  // the step of the failing file, counted from 1; 0: none fails
        int changed; // the file another program changes after it was read; -1: none
    } cases[] = {
        {"all committed", FileStep::Sync, 0, -1},
        {"the second sync fails", FileStep::Sync, 2, -1},
        {"the last sync fails", FileStep::Sync, 5, -1},
        {"the first rename fails", FileStep::Rename, 1, -1},
        {"the fourth rename fails", FileStep::Rename, 4, -1},
        {"the third is edited meanwhile", FileStep::Sync, 0, 2},
    };
    const std::vector<std::string> names = {"one/a.txt", "two/b.txt", "one/c.txt", "two/d.txt", "one/e.txt"};
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? ", named temporaries" : ""));
            SetNamedSiblingTempsOnly(named);
            for (const std::string& name : names)
                WriteRaw(root + "/" + name, "old " + name);
            CCommitBatch batch;
            for (size_t i = 0; i < names.size(); ++i) {
                CCommitBatch::Entry entry = Prepared(names[i], "new " + names[i]);
                entry.index = i;
                entry.replacements = int64_t(i) + 1;
                batch.Add(std::move(entry), 10);
            }
            EXPECT_EQ(batch.Size(), names.size());
            EXPECT_FALSE(batch.Full());
            if (c.changed >= 0)
                WriteRaw(root + "/" + names[size_t(c.changed)], "the other program's edit");
            StepFailure::Set(c.step, c.failAt);
            const std::vector<CCommitBatch::Entry> done = batch.Flush();
            SetFileStepHook(nullptr);
            EXPECT_TRUE(batch.Empty());
            ASSERT_EQ(done.size(), names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(names[i]);
                EXPECT_EQ(done[i].index, i);
                EXPECT_EQ(done[i].replacements, int64_t(i) + 1);
                const std::string content = ReadRaw(root + "/" + names[i]);
                if (int(i) == c.changed) {
                    EXPECT_EQ(done[i].result, CCommitBatch::Entry::ChangedSinceRead);
                    EXPECT_EQ(content, "the other program's edit");
                } else if (int(i) + 1 == c.failAt) {
                    EXPECT_EQ(done[i].result, CCommitBatch::Entry::Failed);
                    EXPECT_EQ(done[i].error, ENOSPC);
                    EXPECT_EQ(content, "old " + names[i]);
                } else {
                    EXPECT_EQ(done[i].result, CCommitBatch::Entry::Committed);
                    EXPECT_EQ(content, "new " + names[i]);
                }
            }
            EXPECT_EQ(TreeEntries(root), std::set<std::string>({"one/", "one/a.txt", "one/c.txt", "one/e.txt",
                                                                "two/", "two/b.txt", "two/d.txt"}));
        }
    }
}

// A started batch is committed on a thread of its own while the next one fills; each comes back
// once, in the order added, and the seam is asked in that order when a batch is started.
TEST_F(CommitBatchTest, AStartedBatchComesBackOnceInOrder)
{
    const std::vector<std::string> names = {"one/a.txt", "two/b.txt", "one/c.txt", "two/d.txt", "one/e.txt"};
    for (const std::string& name : names)
        WriteRaw(root + "/" + name, "old " + name);
    CCommitBatch batch;
    std::vector<CCommitBatch::Entry> back;
    const auto take = [&](std::vector<CCommitBatch::Entry> done) {
        for (CCommitBatch::Entry& entry : done)
            back.push_back(std::move(entry));
    };
    // The third file's sync fails: it is in the second batch.
    StepFailure::Set(FileStep::Sync, 3);
    for (size_t i = 0; i < names.size(); ++i) {
        CCommitBatch::Entry entry = Prepared(names[i], "new " + names[i]);
        entry.index = i;
        batch.Add(std::move(entry), 10);
        if (i == 1 || i == 3)
            take(batch.Start());
        EXPECT_FALSE(batch.Empty());
    }
    // The second batch may be done by now or not; asking does not wait.
    take(batch.TakeDone());
    take(batch.TakeDone());
    take(batch.Flush());
    SetFileStepHook(nullptr);
    EXPECT_TRUE(batch.Empty());
    ASSERT_EQ(back.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(back[i].index, i);
        const bool fails = i == 2;
        EXPECT_EQ(back[i].result, fails ? CCommitBatch::Entry::Failed : CCommitBatch::Entry::Committed);
        EXPECT_EQ(ReadRaw(root + "/" + names[i]), (fails ? "old " : "new ") + names[i]);
    }
    EXPECT_TRUE(batch.Flush().empty());
    EXPECT_TRUE(batch.TakeDone().empty());
}

TEST_F(CommitBatchTest, FullAtItsLimitsAndDiscardKeepsTheOldContent)
{
    CCommitBatch batch;
    for (size_t i = 0; i < CCommitBatch::kMaxFiles; ++i) {
        EXPECT_FALSE(batch.Full());
        batch.Add(CCommitBatch::Entry(), 1);
    }
    EXPECT_TRUE(batch.Full());
    batch.Discard();
    EXPECT_TRUE(batch.Empty());
    batch.Add(CCommitBatch::Entry(), CCommitBatch::kMaxBytes);
    EXPECT_TRUE(batch.Full());
    batch.Discard();

    WriteRaw(root + "/one/a.txt", "old");
    batch.Add(Prepared("one/a.txt", "new"), 3);
    batch.Discard();
    EXPECT_EQ(ReadRaw(root + "/one/a.txt"), "old");
    EXPECT_EQ(TreeEntries(root), std::set<std::string>({"one/", "one/a.txt", "two/"}));
}

} // namespace
