/*
 * Runs a replace on real files in a temporary folder and checks what it leaves behind: the
 * backups, the undo script and the originals. A test writes its files first and then registers
 * them with Add, which reads their state from disk. After that it sets the backup folder and calls
 * RunReplace on the shared list. The backups and the script are checked as bytes, and several
 * tests also execute the script in a shell to see the old content return.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "run/UndoScript.h"

namespace {

// GoogleTest builds a new fixture for each test, so the file list and options start fresh there.
// Within one test they persist, and a second run must clear the list itself.
class BackupRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mode 2 replaces without asking, so no run here waits for an answer.
        options.promptMode = 2;
        root = dir.Path().ToStdString();
    }
    // A record for a file under the search root (both given as raw bytes).
    void Add(const std::string& searchRoot, const std::string& relative)
    {
        FileInfo info;
        const wxString path = PathFromBytes(searchRoot + "/" + relative);
        // A failed ASSERT leaves only this helper, not the calling test; the file is then simply
        // not in the list.
        ASSERT_TRUE(GetFileInfo(path, info)) << relative;
        auto* file = new CFileData(path, info);
        // The length is taken from the converted wxString, not from the raw bytes, because it has
        // to index into path. What lies behind it is the part repeated in the backup folder: with
        // root work, work/a/b.txt is backed up as bak/a/b.txt.
        file->rootLength = int(PathFromBytes(searchRoot).length());
        files.Add(file);
    }

    // Gives each file different content, "cat number 0", "cat number 1" and so on, so that a
    // backup restored to the wrong name shows up as a wrong number.
    void UndoRestores(const std::vector<std::string>& names)
    {
        mkdir((root + "/src").c_str(), 0755);
        for (size_t i = 0; i < names.size(); ++i) {
            WriteRaw(root + "/src/" + names[i], "cat number " + std::to_string(i) + "\n");
            Add(root + "/src", names[i]);
        }
        // Stops here if an Add failed, since its own ASSERT could not end this function.
        ASSERT_EQ(files.size(), names.size());
        options.backupFolder = PathFromBytes(root + "/bak");
        // The run receives a raw pointer, so pair has to live until RunReplace returns.
        auto pair = MakeReplacePair("cat", "dog");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        EXPECT_EQ(result.filesReplaced, int64_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadRaw(root + "/src/" + names[i]), "dog number " + std::to_string(i) + "\n") << i;

        // Taken after the replace, so backups and script are already in it; the undo may neither
        // add nor remove an entry.
        const std::set<std::string> before = TreeEntries(root);
        // Run from another folder, so that a relative name could not hit anything by chance.
        EXPECT_EQ(Shell("cd / && sh '" + root + "/bak/JxUndo.sh' 2>&1"), "");
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadRaw(root + "/src/" + names[i]), "cat number " + std::to_string(i) + "\n") << i;
        EXPECT_EQ(TreeEntries(root), before);
        // The script ran in /, so a file name such as $(touch pwned).txt, had the shell expanded
        // it, would have aimed at /pwned.
        EXPECT_NE(access("/pwned", F_OK), 0);
    }

    TempFolder dir;
    std::string root;
    CFileArray files;
    CSearchOptions options;
};

TEST(UndoScriptQuoting, EveryByteStaysLiteral)
{
    EXPECT_EQ(QuoteShellWord("a b"), "'a b'");
    // A single quote cannot be escaped inside single quotes: the word is closed, an escaped quote
    // follows, and a new quoted part opens.
    EXPECT_EQ(QuoteShellWord("it's"), "'it'\\''s'");
    EXPECT_EQ(QuoteShellWord("$(x)\n\"`\\"), "'$(x)\n\"`\\'");
}

TEST_F(BackupRunTest, EachSearchRootGetsItsBackupFolderAndTheScriptRestoresBoth)
{
    mkdir((root + "/work").c_str(), 0755);
    mkdir((root + "/work/a").c_str(), 0755);
    mkdir((root + "/docs").c_str(), 0755);
    WriteRaw(root + "/work/a/b.txt", "cat in work");
    WriteRaw(root + "/docs/x.txt", "cat in docs");
    // Mode and time are set before Add reads the record, and the time after the content, as
    // writing would change it again.
    chmod((root + "/docs/x.txt").c_str(), 0640);
    const timespec old = {1100000000, 5};
    SetFileWriteTime(PathFromBytes(root + "/docs/x.txt"), old);
    // The order of the roots decides the folders: the first goes straight into bak, the second
    // into bak/Path1.
    Add(root + "/work", "a/b.txt");
    Add(root + "/docs", "x.txt");
    options.backupFolder = PathFromBytes(root + "/bak");
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_EQ(result.filesReplaced, 2);
    EXPECT_EQ(ReadRaw(root + "/bak/a/b.txt"), "cat in work");
    EXPECT_EQ(ReadRaw(root + "/bak/Path1/x.txt"), "cat in docs");
    EXPECT_EQ(ReadRaw(root + "/work/a/b.txt"), "dog in work");

    const std::string script = ReadRaw(root + "/bak/JxUndo.sh");
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_NE(script.find("cp -p -- '" + root + "/bak/a/b.txt' '" + root + "/work/a/b.txt' || rc=1\n"),
              std::string::npos);
    EXPECT_NE(script.find("cp -p -- '" + root + "/bak/Path1/x.txt' '" + root + "/docs/x.txt' || rc=1\n"),
              std::string::npos);
    // The closing line is 9 bytes long, counting its line break.
    EXPECT_EQ(script.substr(script.size() - 9), "exit $rc\n");
    struct stat st;
    ASSERT_EQ(stat((root + "/bak/JxUndo.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(Shell("sh '" + root + "/bak/JxUndo.sh'"), "");
    EXPECT_EQ(ReadRaw(root + "/work/a/b.txt"), "cat in work");
    EXPECT_EQ(ReadRaw(root + "/docs/x.txt"), "cat in docs");
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(root + "/docs/x.txt"), info));
    EXPECT_EQ(info.mode & 0777, 0640u);
    // The old time can only come back through cp -p from a backup that kept it.
    EXPECT_EQ(info.writeTime.tv_sec, old.tv_sec);
}

TEST_F(BackupRunTest, TheUndoScriptRestoresHostileNamesAndRunsNothingElse)
{
    UndoRestores({"it's.txt", "say \"hi\".txt", "$(touch pwned).txt", "line\nbreak.txt", "-rf", "  blanks  .txt",
                  "`touch pwned2`", "semi;colon&amp.txt", "back\\slash*?.txt"});
}

TEST_F(BackupRunTest, TheUndoScriptRestoresANameWithAnInvalidUtf8Byte)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    const std::string name = "bad\xFF" "byte.txt";
    if (PathToBytes(PathFromBytes(name)) != name)
        GTEST_SKIP() << "the file-name converter does not keep an invalid UTF-8 byte";
    UndoRestores({name, "it's.txt"});
}

TEST_F(BackupRunTest, ASecondRunKeepsTheReadOnlyBackupAndAddsNoLineForIt)
{
    WriteRaw(root + "/a.txt", "cat");
    options.backupFolder = PathFromBytes(root + "/bak");
    for (int run = 0; run < 2; ++run) {
        // The old record describes the file before the first replace, so it is dropped and read
        // afresh.
        files.Clear();
        Add(root, "a.txt");
        auto pair = MakeReplacePair(run == 0 ? "cat" : "dog", run == 0 ? "dog" : "cow");
        ReplaceResult result;
        RunReplace(files, {pair.get()}, options, nullptr, result);
        EXPECT_EQ(result.filesReplaced, 1);
        // Both runs must still count one replaced file, although the second finds a read-only
        // backup in place.
        if (run == 0) chmod((root + "/bak/a.txt").c_str(), 0444);
    }
    EXPECT_EQ(ReadRaw(root + "/bak/a.txt"), "cat");
    const std::string script = ReadRaw(root + "/bak/JxUndo.sh");
    size_t lines = 0;
    for (size_t at = script.find("cp -p"); at != std::string::npos; at = script.find("cp -p", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST_F(BackupRunTest, WriteToBackupDirLeavesTheOriginalsAndKeepsTheirTimes)
{
    mkdir((root + "/src").c_str(), 0755);
    WriteRaw(root + "/src/a.txt", "cat");
    const timespec old = {1200000000, 42};
    SetFileWriteTime(PathFromBytes(root + "/src/a.txt"), old);
    FileInfo before;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(root + "/src/a.txt"), before));
    Add(root + "/src", "a.txt");
    options.backupFolder = PathFromBytes(root + "/bak");
    options.writeToBackupFolder = true;
    options.keepFileTime = true;
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_EQ(result.replacements, 1);
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "cat");
    EXPECT_EQ(ReadRaw(root + "/bak/a.txt"), "dog");
    FileInfo after, copy;
    ASSERT_TRUE(GetFileInfo(PathFromBytes(root + "/src/a.txt"), after));
    // An unchanged inode shows the original was not swapped for a new file with the same content.
    EXPECT_EQ(after.ino, before.ino);
    EXPECT_EQ(after.writeTime.tv_sec, old.tv_sec);
    ASSERT_TRUE(GetFileInfo(PathFromBytes(root + "/bak/a.txt"), copy));
    EXPECT_EQ(copy.writeTime.tv_sec, old.tv_sec);
    EXPECT_EQ(copy.writeTime.tv_nsec, old.tv_nsec);
    // No undo line for a changed copy: there is nothing to put back.
    EXPECT_EQ(ReadRaw(root + "/bak/JxUndo.sh"), "<missing>");
}

TEST_F(BackupRunTest, TwoFilesNeverShareABackupTarget)
{
    // Root A has a folder "Path1"; root B's files go to bak/Path1 too.
    mkdir((root + "/A").c_str(), 0755);
    mkdir((root + "/A/Path1").c_str(), 0755);
    mkdir((root + "/B").c_str(), 0755);
    WriteRaw(root + "/A/Path1/x.txt", "cat A");
    WriteRaw(root + "/B/x.txt", "cat B");
    Add(root + "/A", "Path1/x.txt");
    Add(root + "/B", "x.txt");
    options.backupFolder = PathFromBytes(root + "/bak");
    auto pair = MakeReplacePair("cat", "dog");
    ReplaceResult result;
    RunReplace(files, {pair.get()}, options, nullptr, result);
    EXPECT_EQ(ReadRaw(root + "/bak/Path1/x.txt"), "cat A");
    EXPECT_EQ(ReadRaw(root + "/A/Path1/x.txt"), "dog A");
    // The first file in the list took the target. Without a backup of its own, the second is left
    // unchanged, and only one replacement counts.
    EXPECT_EQ(ReadRaw(root + "/B/x.txt"), "cat B");
    EXPECT_EQ(result.filesReplaced, 1);
    const std::vector<wxString> rows = result.gui.RowsUnder("x.txt");
    EXPECT_EQ(rows.back(),
              "Error creating/writing file to backup directory " + PathFromBytes(root + "/B/x.txt"));
}

}  // namespace
