#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "platform/ReplaceJournal.h"
#include "platform/RewriteRecovery.h"
#include "platform/SafeReplace.h"
#include "platform/TempDir.h"
#include "run/HitLocation.h"

namespace {

// Fails the n-th step of one kind (counted from 1) with ENOSPC.
struct Injection {
    static FileStep kind;
    static int failAt;
    static int seen;
    static bool fired;
    static int Hook(FileStep step)
    {
        if (step != kind) return 0;
        if (++seen != failAt) return 0;
        fired = true;
        return ENOSPC;
    }
};
FileStep Injection::kind = FileStep::Write;
int Injection::failAt = 0;
int Injection::seen = 0;
bool Injection::fired = false;

// Pass files, in the process's own folder inside the private one.
std::set<std::string> PrivateJxFiles()
{
    std::set<std::string> out;
    for (const std::string& name : TreeEntries(GetPrivateTempDir().ToStdString()))
        if (name.compare(name.rfind('/') + 1, 2, "jx") == 0) out.insert(name);
    return out;
}

// What the replace journal holds: kept new contents, and nothing else once a replace is over
// (but this process's own log of temporary names).
std::set<std::string> JournalFiles()
{
    std::set<std::string> out;
    for (const std::string& name : TreeEntries(GetReplaceJournalDir()))
        if (name.rfind("s-", 0) != 0) out.insert(name);
    return out;
}

class CommitFailureTest : public ::testing::TestWithParam<std::tuple<FileStep, bool>> {
protected:
    TempFolder dir;
};

// Every write, sync or rename of a replace with a backup, failed in turn: the original stays
// byte-identical (or, rewritten in place and failed once begun, is completed by the next
// recovery), the failure is a row under the file and no temporary file is left anywhere.
TEST_P(CommitFailureTest, EachFailingStepLeavesTheOriginal)
{
    const std::string original = "cat and more cat\n" + std::string(3000, 'x') + "cat\n";
    const std::string folder = dir.Path().ToStdString();
    const std::set<std::string> jxBefore = PrivateJxFiles();
    ASSERT_TRUE(JournalFiles().empty());
    int failures = 0;
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE(n);
        wxFileName::Rmdir(dir.File("bak"), wxPATH_RMDIR_RECURSIVE);
        mkdir((folder + "/src").c_str(), 0755);
        WriteRaw(folder + "/src/f.txt", original);
        // A hard-linked file is rewritten in place.
        const bool hardLinked = std::get<1>(GetParam());
        unlink((folder + "/other-name").c_str());
        if (hardLinked) {
            ASSERT_EQ(link((folder + "/src/f.txt").c_str(), (folder + "/other-name").c_str()), 0);
        }
        CFileArray files;
        AddFiles(files, dir.File("src"), {"f.txt"});
        CSearchOptions options;
        options.promptMode = 2;
        options.bufferSize = 1024;  // several writes to the pass file
        options.backupFolder = dir.File("bak");
        auto pair = MakeReplacePair("cat", "dog");
        Injection::kind = std::get<0>(GetParam());
        Injection::failAt = n;
        Injection::seen = 0;
        Injection::fired = false;
        SetFileStepHook(&Injection::Hook);
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        SetFileStepHook(nullptr);
        EXPECT_EQ(TreeEntries(folder + "/src"), std::set<std::string>({"f.txt"}));
        std::string expected = original;
        for (size_t at = expected.find("cat"); at != std::string::npos; at = expected.find("cat", at))
            expected.replace(at, 3, "dog");
        EXPECT_EQ(PrivateJxFiles(), jxBefore);
        if (!Injection::fired) {
            EXPECT_TRUE(JournalFiles().empty());
            EXPECT_EQ(ReadRaw(folder + "/src/f.txt"), expected);
            EXPECT_EQ(result.filesReplaced, 1);
            break;
        }
        ++failures;
        EXPECT_EQ(result.filesReplaced, 0);
        const std::vector<wxString> rows = result.gui.RowsUnder("f.txt");
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows.back().Contains(" " + dir.File("src/f.txt"))) << rows.back();
        const std::set<std::string> journal = JournalFiles();
        if (journal.empty()) {
            EXPECT_EQ(ReadRaw(folder + "/src/f.txt"), original);
            EXPECT_FALSE(rows.back().Contains("incomplete")) << rows.back();
            continue;
        }
        // Only a rewrite in place can fail after touching the file. Its record and the complete
        // new content stay, the row says the file is incomplete, and the next recovery
        // completes it.
        EXPECT_TRUE(hardLinked);
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(journal.rbegin()->substr(journal.rbegin()->size() - 4), ".rec");
        EXPECT_TRUE(rows.back().Contains("the file is incomplete; it will be completed")) << rows.back();
        const std::vector<RecoveredRewrite> recovered = RecoverUnfinishedRewrites();
        ForgetReportedRecoveries();
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0].outcome, RecoveredRewrite::Recovered);
        EXPECT_EQ(ReadRaw(folder + "/src/f.txt"), expected);
        EXPECT_EQ(ReadRaw(folder + "/other-name"), expected);
        EXPECT_TRUE(JournalFiles().empty());
    }
    // A hard-linked file is never renamed over.
    if (std::get<0>(GetParam()) == FileStep::Rename && std::get<1>(GetParam())) {
        EXPECT_EQ(failures, 0);
    } else {
        EXPECT_GT(failures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CommitFailureTest,
                         ::testing::Combine(::testing::Values(FileStep::Write, FileStep::Sync, FileStep::Rename),
                                            ::testing::Bool()));

// Five files committed in one batch; the sync or the rename of one of them fails. That file keeps
// its old content and gets its error row after its own rows and before the next file's; the
// others are committed and counted.
TEST(BatchFailure, TheFailingFileKeepsItsContentAndItsRowInOrder)
{
    const std::vector<wxString> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    for (const FileStep step : {FileStep::Sync, FileStep::Rename}) {
        for (int failing = 1; failing <= int(names.size()); ++failing) {
            SCOPED_TRACE(std::string(step == FileStep::Sync ? "sync" : "rename") + " of file " +
                         std::to_string(failing));
            TempFolder dir;
            for (const wxString& name : names) WriteRaw(dir.File(name).ToStdString(), "cat\ncat\n");
            CFileArray files;
            AddFiles(files, dir.Path(), names);
            CSearchOptions options;
            options.promptMode = 2;
            auto pair = MakeReplacePair("cat", "dog");
            // No backups: each file syncs and renames once, in list order.
            Injection::kind = step;
            Injection::failAt = failing;
            Injection::seen = 0;
            Injection::fired = false;
            SetFileStepHook(&Injection::Hook);
            ReplaceResult result;
            RunReplace(files, {pair.get()}, options, nullptr, result);
            SetFileStepHook(nullptr);
            EXPECT_TRUE(Injection::fired);
            EXPECT_EQ(result.filesReplaced, 4);
            EXPECT_EQ(result.replacements, 8);
            std::vector<wxString> fileRows;
            for (size_t i = 0; i < names.size(); ++i) {
                const bool fails = int(i) + 1 == failing;
                EXPECT_EQ(ReadRaw(dir.File(names[i]).ToStdString()), fails ? "cat\ncat\n" : "dog\ndog\n") << names[i];
                const std::vector<wxString> rows = result.gui.RowsUnder(names[i]);
                ASSERT_EQ(rows.size(), fails ? 4u : 3u) << names[i];
                if (fails) {
                    EXPECT_EQ(rows.back(), "Error writing (another app may own it) file (" +
                                               wxString(std::strerror(ENOSPC)) + ") " + dir.File(names[i]));
                }
            }
            // Every file row once, in list order, and the run's rows after them.
            for (const GuiCall& call : result.gui.Calls())
                if (call.kind == GuiCall::AddLine && call.number == 0 && call.text.Contains(wxString(kFileRowMarker)))
                    fileRows.push_back(call.text.AfterLast('/'));
            EXPECT_EQ(fileRows, names);
            EXPECT_EQ(result.gui.Level0Rows().back(), "Replaced 8 occurrences in 4 file(s)");
            EXPECT_EQ(TreeEntries(dir.Path().ToStdString()).size(), names.size());
        }
    }
}

TEST(BackupFailure, AFailedBackupSkipsTheFile)
{
    TempFolder dir;
    WriteBytes(dir.File("f.txt"), "cat");
    CFileArray files;
    AddFiles(files, dir.Path(), {"f.txt"});
    CSearchOptions options;
    options.promptMode = 2;
    options.backupFolder = dir.File("bak");
    auto pair = MakeReplacePair("cat", "dog");
    // The backup's sync is the first one of a replace.
    Injection::kind = FileStep::Sync;
    Injection::failAt = 1;
    Injection::seen = 0;
    SetFileStepHook(&Injection::Hook);
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    SetFileStepHook(nullptr);
    EXPECT_EQ(ReadBytes(dir.File("f.txt")), "cat");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("bak/f.txt")));
    EXPECT_EQ(result.gui.RowsUnder("f.txt").back(),
              "Error creating/writing file to backup directory " + dir.File("f.txt"));
}

}  // namespace
