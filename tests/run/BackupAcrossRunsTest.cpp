// Several replace runs into one backup folder: the undo script left there restores every file as
// it was before the first of them, and no run overwrites a backup or a line an earlier one left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ReplaceRunUtil.h"
#include "filemodel/FileArray.h"
#include "run/UndoScript.h"

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class BackupAcrossRunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.promptMode = 2;
        root = dir.Path().ToStdString();
        bak = root + "/bak";
        script = bak + "/JxUndo.sh";
        options.backupFolder = PathFromBytes(bak);
    }

    // Writes root/folder/name with content, for a later Replace over that folder.
    void Make(const std::string& folder, const std::string& name, const std::string& content)
    {
        mkdir((root + "/" + folder).c_str(), 0755);
        WriteRaw(root + "/" + folder + "/" + name, content);
    }

    // One replace run over the files directly in each of the folders, in this order (each
    // folder is a search root of its own).
    void Replace(const std::string& search, const std::string& replace,
                 const std::vector<std::string>& folders, ReplaceResult& result)
    {
        CFileArray files;
        for (const std::string& folder : folders) {
            const std::string searchRoot = root + "/" + folder;
            std::vector<std::string> names;
            for (const std::string& entry : TreeEntries(searchRoot))
                if (entry.find('/') == std::string::npos)
                    names.push_back(entry);
            for (const std::string& name : names) {
                FileInfo info;
                const wxString path = PathFromBytes(searchRoot + "/" + name);
                EXPECT_TRUE(GetFileInfo(path, info)) << name;
                auto* file = new CFileData(path, info);
                file->rootLength = int(PathFromBytes(searchRoot).length());
                files.Add(file);
            }
        }
        auto pair = MakeReplacePair(search, replace);
        RunReplace(files, {pair.get()}, options, nullptr, result);
    }

    // The number of files replaced.
    int64_t Replace(const std::string& search, const std::string& replace,
                    const std::vector<std::string>& folders)
    {
        ReplaceResult result;
        Replace(search, replace, folders, result);
        return result.filesReplaced;
    }

    // Runs the undo script from another folder; its output.
    std::string Undo() { return Shell("cd / && sh '" + script + "' 2>&1; echo \"status $?\""); }

    bool HasUndoRow(const ReplaceResult& result) const
    {
        const std::vector<wxString> rows = result.gui.Level0Rows();
        return std::find(rows.begin(), rows.end(), "Undo script: " + PathFromBytes(script)) != rows.end();
    }

    TempFolder dir;
    std::string root, bak, script;
    CSearchOptions options;
};

TEST_F(BackupAcrossRunsTest, ASecondRunKeepsTheFirstRunsBackupsAndTheScriptRestoresTheOriginals)
{
    Make("src", "a.txt", "int __u32 a;\n");
    Make("src", "b.txt", "long __u32_t b;\n");
    Make("src", "c.txt", "nothing here\n");
    ReplaceResult first;
    Replace("__u32", "__u32_t", {"src"}, first);
    EXPECT_EQ(first.filesReplaced, 2);
    EXPECT_TRUE(HasUndoRow(first));
    // A backup the user made read-only stays as it is too.
    chmod((bak + "/a.txt").c_str(), 0444);
    const std::string firstScript = ReadRaw(script);
    WriteRaw(root + "/src/c.txt", "now __u32_t here\n");

    ReplaceResult second;
    Replace("__u32_t", "__u32_x", {"src"}, second);
    EXPECT_EQ(second.filesReplaced, 3);
    EXPECT_TRUE(HasUndoRow(second));
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "int __u32_x a;\n");
    EXPECT_EQ(ReadRaw(root + "/src/b.txt"), "long __u32_x_t b;\n");
    EXPECT_EQ(ReadRaw(bak + "/a.txt"), "int __u32 a;\n");
    EXPECT_EQ(ReadRaw(bak + "/b.txt"), "long __u32_t b;\n");
    EXPECT_EQ(ReadRaw(bak + "/c.txt"), "now __u32_t here\n");
    struct stat st;
    ASSERT_EQ(stat((bak + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // The first run's script stands as it was, its closing line moved behind the new lines.
    const std::string text = ReadRaw(script);
    const std::string kept = firstScript.substr(0, firstScript.size() - std::string("exit $rc\n").size());
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << text;
    EXPECT_EQ(Count(text, "#!/bin/sh"), 1u);
    EXPECT_EQ(Count(text, "rc=0\n"), 1u);
    EXPECT_EQ(Count(text, "cp -p -- "), 3u);
    EXPECT_EQ(Count(text, "exit $rc"), 1u);
    EXPECT_EQ(text.substr(text.size() - 9), "exit $rc\n");
    EXPECT_NE(text.find("cp -p -- '" + bak + "/c.txt' '" + root + "/src/c.txt' || rc=1\n"),
              std::string::npos);
    EXPECT_EQ(Shell("sh -n '" + script + "' 2>&1"), "");

    EXPECT_EQ(Undo(), "status 0\n");
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "int __u32 a;\n");
    EXPECT_EQ(ReadRaw(root + "/src/b.txt"), "long __u32_t b;\n");
    EXPECT_EQ(ReadRaw(root + "/src/c.txt"), "now __u32_t here\n");
}

TEST_F(BackupAcrossRunsTest, AFileBackedUpFromAnotherRootNumberKeepsItsOldestBackup)
{
    // The first run's only root puts x.txt straight into the folder; in the second it is the
    // second root, whose files would go to Path1.
    Make("B", "x.txt", "cat one");
    Make("A", "y.txt", "cat two");
    EXPECT_EQ(Replace("cat", "dog", {"B"}), 1);
    ReplaceResult second;
    Replace("dog", "cow", {"A", "B"}, second);
    EXPECT_EQ(second.filesReplaced, 1);
    EXPECT_EQ(ReadRaw(root + "/B/x.txt"), "cow one");
    WriteRaw(root + "/A/y.txt", "edited");
    EXPECT_EQ(Replace("edited", "cat", {"A", "B"}), 1);
    EXPECT_EQ(TreeEntries(bak), std::set<std::string>({"JxUndo.sh", "x.txt", "y.txt"}));
    EXPECT_EQ(Count(ReadRaw(script), "cp -p -- "), 2u);
    EXPECT_EQ(Undo(), "status 0\n");
    EXPECT_EQ(ReadRaw(root + "/B/x.txt"), "cat one");
    EXPECT_EQ(ReadRaw(root + "/A/y.txt"), "edited");
}

// A target the script names for something else is never written: the file is left as it is and
// its row says why.
TEST_F(BackupAcrossRunsTest, ATargetTheScriptNamesIsRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> secondRoots;
        bool writeToBackupFolder;
        std::string refusedFile;
    };
    const std::vector<Case> cases = {
        {"another file's backup", {"B"}, false, "B/x.txt"},
        {"a changed copy over a backup", {"A"}, true, "A/x.txt"},
        {"a changed copy of another file over a backup", {"B"}, true, "B/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder caseDir;
        root = caseDir.Path().ToStdString();
        bak = root + "/bak";
        script = bak + "/JxUndo.sh";
        options.backupFolder = PathFromBytes(bak);
        options.writeToBackupFolder = false;
        Make("A", "x.txt", "cat of A");
        Make("B", "x.txt", "dog of B");
        EXPECT_EQ(Replace("cat", "dog", {"A"}), 1);
        const std::string scriptBefore = ReadRaw(script);
        const std::string refusedBefore = ReadRaw(root + "/" + c.refusedFile);

        options.writeToBackupFolder = c.writeToBackupFolder;
        ReplaceResult second;
        Replace("dog", "cow", c.secondRoots, second);
        EXPECT_EQ(second.filesReplaced, 0);
        EXPECT_FALSE(HasUndoRow(second));
        const std::vector<wxString> rows = second.gui.RowsUnder("x.txt");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), "Error creating/writing file to backup directory " +
                                   PathFromBytes(root + "/" + c.refusedFile));
        EXPECT_EQ(ReadRaw(root + "/" + c.refusedFile), refusedBefore);
        EXPECT_EQ(ReadRaw(bak + "/x.txt"), "cat of A");
        EXPECT_EQ(ReadRaw(script), scriptBefore);
        EXPECT_EQ(Undo(), "status 0\n");
        EXPECT_EQ(ReadRaw(root + "/A/x.txt"), "cat of A");
    }
}

TEST_F(BackupAcrossRunsTest, AChangedCopyIsNoBackupAndALaterBackupTakesItsPlace)
{
    Make("src", "a.txt", "cat");
    options.writeToBackupFolder = true;
    ReplaceResult first;
    Replace("cat", "dog", {"src"}, first);
    EXPECT_EQ(first.filesReplaced, 1);
    EXPECT_FALSE(HasUndoRow(first));
    EXPECT_EQ(ReadRaw(bak + "/a.txt"), "dog");
    // A second changed copy replaces the first.
    EXPECT_EQ(Replace("cat", "cow", {"src"}), 1);
    EXPECT_EQ(ReadRaw(bak + "/a.txt"), "cow");

    options.writeToBackupFolder = false;
    ReplaceResult backup;
    Replace("cat", "emu", {"src"}, backup);
    EXPECT_EQ(backup.filesReplaced, 1);
    EXPECT_TRUE(HasUndoRow(backup));
    EXPECT_EQ(ReadRaw(bak + "/a.txt"), "cat");
    EXPECT_EQ(Undo(), "status 0\n");
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "cat");
}

// A run killed after its lines leaves a script without its closing line; the next run goes on
// behind its last line.
TEST_F(BackupAcrossRunsTest, AScriptWithoutItsClosingLineIsExtended)
{
    Make("src", "a.txt", "cat");
    EXPECT_EQ(Replace("cat", "dog", {"src"}), 1);
    std::string text = ReadRaw(script);
    ASSERT_EQ(text.substr(text.size() - 9), "exit $rc\n");
    text.resize(text.size() - 9);
    WriteRaw(script, text);
    WriteRaw(root + "/src/b.txt", "dog");
    EXPECT_EQ(Replace("dog", "cow", {"src"}), 2);
    const std::string now = ReadRaw(script);
    EXPECT_EQ(now.compare(0, text.size(), text), 0);
    EXPECT_EQ(Count(now, "exit $rc"), 1u);
    EXPECT_EQ(Undo(), "status 0\n");
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "cat");
    EXPECT_EQ(ReadRaw(root + "/src/b.txt"), "dog");
}

// A script that is not wholly made of the program's own lines could turn an added line into
// anything at all, and what it names is unknown: it is left alone, and no backup is made that it
// would not restore.
TEST_F(BackupAcrossRunsTest, AScriptNotOfOurOwnIsLeftAloneAndNothingIsReplaced)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another command", "#!/bin/sh\nrc=0\necho hello\nexit $rc\n"},
        {"a line cut short", "#!/bin/sh\nrc=0\ncp -p -- '/nowhere/a"},
        {"an open quote", "#!/bin/sh\nrc=0\ncp -p -- '/nowhere/a' '/nowhere/b || rc=1\n"},
        {"lines behind the closing line", "#!/bin/sh\nrc=0\nexit $rc\ncp -p -- '/x' '/y' || rc=1\n"},
        {"no head", "rc=0\nexit $rc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder caseDir;
        root = caseDir.Path().ToStdString();
        bak = root + "/bak";
        script = bak + "/JxUndo.sh";
        options.backupFolder = PathFromBytes(bak);
        Make("src", "a.txt", "cat");
        Make("src", "b.txt", "cat");
        Make("bak", "a.txt", "what the user keeps here");
        WriteRaw(script, c.text);
        ReplaceResult result;
        Replace("cat", "dog", {"src"}, result);
        EXPECT_EQ(result.filesReplaced, 0);
        EXPECT_FALSE(HasUndoRow(result));
        EXPECT_EQ(ReadRaw(script), c.text);
        EXPECT_EQ(ReadRaw(bak + "/a.txt"), "what the user keeps here");
        EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "cat");
        EXPECT_EQ(ReadRaw(root + "/src/b.txt"), "cat");
        const std::vector<wxString> rows = result.gui.Level0Rows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Error writing undo file"), 1);
    }
}

// The line goes into the script before its backup is made; a backup that fails takes its line
// out again, so the script never names a copy that is not there.
TEST_F(BackupAcrossRunsTest, ABackupThatFailsTakesItsLineOutAgain)
{
    Make("src", "a.txt", "cat");
    Make("src", "b.txt", "cat");
    mkdir(bak.c_str(), 0755);
    mkdir((bak + "/a.txt").c_str(), 0755); // no file can be made there
    ReplaceResult result;
    Replace("cat", "dog", {"src"}, result);
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_EQ(ReadRaw(root + "/src/a.txt"), "cat");
    const std::string text = ReadRaw(script);
    EXPECT_EQ(Count(text, "cp -p -- "), 1u);
    EXPECT_EQ(text.find("a.txt"), std::string::npos);
    EXPECT_EQ(Undo(), "status 0\n");
    EXPECT_EQ(ReadRaw(root + "/src/b.txt"), "cat");
}

TEST(UndoScriptParse, ReadsItsOwnLinesAndNothingElse)
{
    struct Case {
        const char* name;
        std::string text;
        bool ours;
        std::vector<std::pair<std::string, std::string>> lines;
        bool closed; // text added goes over its closing line
    };
    const std::string head = "#!/bin/sh\n# Undo\nrc=0\n";
    const std::string quote = "cp -p -- '/b/it'\\''s' '/s/'\\'''\\''a'\\''' || rc=1\n";
    const std::vector<Case> cases = {
        {"empty", "", true, {}, false},
        {"head only", head, true, {}, false},
        {"closed", head + "exit $rc\n", true, {}, true},
        {"quotes", head + quote + "exit $rc\n", true, {{"/b/it's", "/s/''a'"}}, true},
        {"a line break in a name",
         head + "cp -p -- '/b/x\ny' '/s/x\ny' || rc=1\n",
         true,
         {{"/b/x\ny", "/s/x\ny"}},
         false},
        {"a comment between runs",
         head + "cp -p -- '/b/1' '/s/1' || rc=1\n# Added\ncp -p -- '/b/2' '/s/2' || rc=1\nexit $rc\n",
         true,
         {{"/b/1", "/s/1"}, {"/b/2", "/s/2"}},
         true},
        {"no head", "rc=0\n", false, {}, false},
        {"another command", head + "rm -rf /\n", false, {}, false},
        {"a word outside quotes", head + "cp -p -- /b/1 '/s/1' || rc=1\n", false, {}, false},
        {"an empty name", head + "cp -p -- '' '/s/1' || rc=1\n", false, {}, false},
        {"cut short", head + "cp -p -- '/b/1' '/s/1' || rc", false, {}, false},
        {"a comment cut short", head + "# Added", false, {}, false},
        {"something behind a name", head + "cp -p -- '/b/1' '/s/1'; rm x || rc=1\n", false, {}, false},
        {"the closing line before the end", head + "exit $rc\nrc=0\n", false, {}, false},
        {"no line break after the closing line", head + "exit $rc", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UndoLine> lines;
        size_t appendAt = 99;
        ASSERT_EQ(ParseUndoScript(c.text, lines, appendAt), c.ours);
        if (!c.ours)
            continue;
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].backup, c.lines[i].first);
            EXPECT_EQ(lines[i].file, c.lines[i].second);
        }
        EXPECT_EQ(appendAt, c.text.size() - (c.closed ? 9 : 0));
    }
}

TEST(UndoScriptParse, ReadsBackWhatQuoteShellWordWrites)
{
    for (const std::string name : {"plain", "it's", "'", "''", "a'b'c", "$(x) `y` \"z\" \\ \n;&|*?"}) {
        const std::string text =
            "#!/bin/sh\ncp -p -- " + QuoteShellWord(name) + " " + QuoteShellWord("/f" + name) + " || rc=1\n";
        std::vector<UndoLine> lines;
        size_t appendAt = 0;
        ASSERT_TRUE(ParseUndoScript(text, lines, appendAt)) << name;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].backup, name);
        EXPECT_EQ(lines[0].file, "/f" + name);
        EXPECT_EQ(appendAt, text.size());
    }
}

} // namespace
