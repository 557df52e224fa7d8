/*
 * Runs searches and replaces over members of zip, tar and gzip archives made by the system's
 * tools, then checks the bytes on disk, the rows reported and the counts. A test packs an archive
 * into src, registers its record with the reporter, has the matching members appended to the file
 * array, and then starts the run; the members come from the reporter's records, so the record has
 * to be there first. The reporter, the options and the file array are shared by these steps. Many
 * tests also check that no extracted copy is left behind. The last test works on the reporter's
 * archive streams directly, without a run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "ReplaceRunUtil.h"
#include "filemodel/ArchiveData.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/ArchiveMembers.h"

#include <wx/archive.h>
#include <wx/filename.h>

namespace {

// Every test gets a fresh fixture, so archive records and list entries do not pass from one test
// to the next. Within a test they do stay, and a second run over the same archive has to clear
// both lists first.
class ArchiveRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.Path().ToStdString();
        // src holds the archives under test, make the loose files while they are being packed, and
        // unzip the copies extracted during a run. Keeping them apart lets a walk of src meet
        // nothing but what a test put there.
        mkdir((root + "/src").c_str(), 0755);
        mkdir((root + "/make").c_str(), 0755);
        mkdir((root + "/unzip").c_str(), 0700);
        // With 2 the replaces here run without prompts, so a null pointer can be passed for them.
        // Tests that want a question for each file set 1 and pass ScriptedPrompts.
        options.promptMode = 2;
        options.extractionFolder = dir.File("unzip");
        // The reporter is given the address of options, so a test can still change the folders or
        // the prompt mode after this call.
        reporter.SetOptions(&options);
    }
    // Files (name, content) packed by the system's own tool into src/<archive>.
    void Pack(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& members,
              const std::string& tool)
    {
        std::string names;
        for (const auto& [name, content] : members) {
            const size_t slash = name.rfind('/');
            // A name such as "d/c.txt" needs make/d before the file can be written; a name without
            // a slash goes straight into make.
            if (slash != std::string::npos) Shell("mkdir -p '" + root + "/make/" + name.substr(0, slash) + "'");
            WriteRaw(root + "/make/" + name, content);
            names += " '" + name + "'";
        }
        const std::string target = root + "/src/" + archive;
        std::string command;
        // The tools run from inside make, so the stored names are relative, "d/c.txt" and not a
        // full path.
        if (tool == "zip") command = "cd '" + root + "/make' && zip -q -r '" + target + "'" + names;
        // -0 stores the members without compression, so their text can be found in the raw bytes
        // of the zip.
        if (tool == "zip0") command = "cd '" + root + "/make' && zip -q -0 -r '" + target + "'" + names;
        if (tool == "tar") command = "cd '" + root + "/make' && tar -cf '" + target + "'" + names;
        if (tool == "tgz") command = "cd '" + root + "/make' && tar -czf '" + target + "'" + names;
        // gzip records no list of members, so this tool is for a single file, whose compressed
        // bytes -c sends to the redirected output.
        if (tool == "gz") command = "cd '" + root + "/make' && gzip -c" + names + " > '" + target + "'";
        ASSERT_EQ(Shell(command), "");
        // The star stands outside the quotes so that the shell expands it. The next Pack then
        // starts from an empty folder.
        Shell("rm -rf '" + root + "/make'/*");
    }
    void AddPlain(const std::string& name)
    {
        AddFiles(files, dir.File("src"), {PathFromBytes(name)});
    }
    // Call this after Pack and before AddArchiveMembers. The record takes the archive's size and
    // time as they are now, so after a rewrite the archive has to be registered again to have
    // current ones.
    void AddArchive(const std::string& name)
    {
        FileInfo info;
        const wxString path = dir.File("src/" + name);
        ASSERT_TRUE(GetFileInfo(path, info));
        auto* record = new CFileData(path, info);
        record->rootLength = int(dir.File("src").length());
        reporter.GetArchives().Add(record);
    }
    // The list as the window builds it with "Search Archives": the walk of src puts the files
    // the masks select in the list and every archive in the reporter's archives, then the
    // archives' matching members follow.
    void Walk(const wxString& masks)
    {
        CDirFileDataTraverser walker(&files, masks, CFileFilter(), true, nullptr, nullptr);
        // Archives are recognised by masks of their own, whatever the masks for the list are. With
        // "*.txt" no archive enters the list, yet each one is still registered and its .txt
        // members can follow.
        walker.SetArchiveMasks(wxString(DefaultZipMasks) + ArchiveStreamMasks, &reporter.GetArchives());
        walker.Traverse(dir.File("src"));
        AddArchiveMembers(reporter, masks, files, nullptr);
    }
    // Gives the entries in list order without the path of src and its slash, as "plain.txt" or
    // "arc.zip | a.txt".
    std::vector<wxString> Names() const
    {
        std::vector<wxString> out;
        for (const CFileData* f : files) out.push_back(f->GetDisplayName().substr(dir.File("src").length() + 1));
        return out;
    }
    void Replace(const wxString& search, const wxString& replaceText, IRunPrompts* prompts, ReplaceResult& result)
    {
        // The run gets the bare pointer, so the pair is held here until RunReplace returns.
        auto pair = MakeReplacePair(search, replaceText);
        RunReplace(files, {pair.get()}, options, prompts, result, &reporter);
    }
    // unzip -p prints the content and nothing else, so the result can be compared directly, and
    // the reading is done by a tool independent of the code under test.
    std::string Member(const std::string& archive, const std::string& name)
    {
        return Shell("unzip -p '" + root + "/src/" + archive + "' '" + name + "'");
    }

    // Declared first, the folder is destroyed last, after the reporter and the files that refer to
    // paths in it.
    TempFolder dir;
    std::string root;
    CSearchOptions options;
    CRunReporter reporter;
    CFileArray files;
};

TEST_F(ArchiveRunTest, MatchingMembersFollowThePlainFiles)
{
    Pack("arc.zip", {{"a.txt", "a"}, {"b.doc", "b"}, {"d/c.txt", "c"}}, "zip");
    WriteRaw(root + "/src/plain.txt", "p");
    AddArchive("arc.zip");
    AddPlain("plain.txt");
    // The value returned is a sum of bytes, not a number of members: "a" and "c" are one byte
    // each. The archive was registered before plain.txt was added, but its members are appended
    // now and so come second.
    EXPECT_EQ(AddArchiveMembers(reporter, "*.txt", files, nullptr), 2u);
    EXPECT_EQ(Names(), std::vector<wxString>({"plain.txt", "arc.zip | a.txt", "arc.zip | d/c.txt"}));

    // The archive's record stays with the reporter, so its members can be listed again under other
    // masks.
    files.Clear();
    AddPlain("plain.txt");
    AddArchiveMembers(reporter, "*.txt;~d/", files, nullptr);
    EXPECT_EQ(Names(), std::vector<wxString>({"plain.txt", "arc.zip | a.txt"}));
}

TEST_F(ArchiveRunTest, ASearchLeavesTheArchiveAndNoCopies)
{
    Pack("arc.zip", {{"a.txt", "cat a"}, {"d/c.txt", "cat c"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.*", files, nullptr);
    // The bytes and the file information are taken before the run, to show afterwards that a
    // search neither changes nor replaces the archive.
    const std::string before = ReadRaw(root + "/src/arc.zip");
    FileInfo info0;
    ASSERT_TRUE(GetFileInfo(dir.File("src/arc.zip"), info0));
    RecordingGui gui;
    auto pair = MakePair("cat");
    // The run is put together by hand here so that it uses the fixture's reporter, which already
    // knows the archive. The interface is set before Begin, and End follows the run.
    reporter.SetInterface(&gui);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.Run(false);
    reporter.End();
    EXPECT_EQ(run.GetTotalHits(), 2);
    EXPECT_EQ(gui.HitRows().size(), 2u);
    EXPECT_EQ(gui.Level0Rows()[0], "Processing file : \x01\x01" + dir.File("src/arc.zip") + " | a.txt");
    EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), before);
    FileInfo info1;
    ASSERT_TRUE(GetFileInfo(dir.File("src/arc.zip"), info1));
    // Equal bytes would not reveal an archive rewritten with the same content. A new file put in
    // its place would have another inode number.
    EXPECT_EQ(info1.ino, info0.ino);
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, OneChangedMemberOfThreeRewritesTheArchiveAfterTheLast)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "bee"}, {"c.txt", "sea"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    const std::string before = ReadRaw(root + "/src/arc.zip");
    // Columns 7 and 8 of unzip -v are the checksum and the name. Comparing them later shows that
    // the two untouched members came through the rewrite with the same content.
    const std::string crcBefore = Shell("unzip -v '" + root + "/src/arc.zip' | grep -E ' (b|c)\\.txt$' | awk '{print $7, $8}'");
    options.promptMode = 1;
    std::vector<bool> unchangedAtQuestion;
    ScriptedPrompts prompts([&](const wxString&, const wxString&) {
        // The archive is read back at the moment of the question, to catch a write made too early.
        unchangedAtQuestion.push_back(ReadRaw(root + "/src/arc.zip") == before);
        return int(wxYES);
    });
    ReplaceResult result;
    Replace("cat", "dog", &prompts, result);
    // One entry, because only a.txt holds "cat" and members without a hit raise no question.
    EXPECT_EQ(unchangedAtQuestion, std::vector<bool>({true}));
    EXPECT_EQ(prompts.texts[0], "Replace 1 occurences in file " + dir.File("src/arc.zip") + " | a.txt?");
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_EQ(Member("arc.zip", "a.txt"), "dog");
    EXPECT_EQ(Member("arc.zip", "b.txt"), "bee");
    EXPECT_EQ(Shell("unzip -v '" + root + "/src/arc.zip' | grep -E ' (b|c)\\.txt$' | awk '{print $7, $8}'"), crcBefore);
    // Lets unzip test the checksums of all members in the rewritten file.
    EXPECT_EQ(Shell("unzip -tq '" + root + "/src/arc.zip' >/dev/null"), "");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

// The archive is written once its last member is done, whatever the answer for that member was. If
// the write hung on a yes to c.txt, the change already accepted for a.txt would be lost.
TEST_F(ArchiveRunTest, NoToTheLastMemberStillWritesTheFirstMembersChange)
{
    Pack("arc.zip", {{"a.txt", "cat a"}, {"c.txt", "cat c"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    options.promptMode = 1;
    ScriptedPrompts prompts([&](const wxString&, const wxString& text) {
        return text.Contains("c.txt") ? int(wxNO) : int(wxYES);
    });
    ReplaceResult result;
    Replace("cat", "dog", &prompts, result);
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(Member("arc.zip", "a.txt"), "dog a");
    EXPECT_EQ(Member("arc.zip", "c.txt"), "cat c");
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, WriteToBackupDirPutsTheRewrittenArchiveThere)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "no hit"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    const std::string before = ReadRaw(root + "/src/arc.zip");
    // The test does not create this folder itself; the changed archive is looked for in it after
    // the run.
    options.backupFolder = dir.File("bak");
    options.writeToBackupFolder = true;
    ReplaceResult result;
    Replace("cat", "dog", nullptr, result);
    EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), before);
    EXPECT_EQ(Shell("unzip -p '" + root + "/bak/arc.zip' a.txt"), "dog");
    // The copy must be a whole archive, so the member without a hit has to be carried over too.
    EXPECT_EQ(Shell("unzip -p '" + root + "/bak/arc.zip' b.txt"), "no hit");
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, TwoChangedMembersGiveOneArchiveBackupAndOneUndoLine)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "cat"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    const std::string before = ReadRaw(root + "/src/arc.zip");
    options.backupFolder = dir.File("bak");
    ReplaceResult result;
    Replace("cat", "dog", nullptr, result);
    EXPECT_EQ(result.filesReplaced, 2);
    // The backup is the archive from before both changes, not a state in between with a.txt
    // already changed.
    EXPECT_EQ(ReadRaw(root + "/bak/arc.zip"), before);
    const std::string script = ReadRaw(root + "/bak/JxUndo.sh");
    // The first and the last match are at the same place, so there is no second copy line. That
    // there is one at all is shown below, when running the script brings the archive back.
    EXPECT_EQ(script.find("cp -p"), script.rfind("cp -p"));
    EXPECT_EQ(Member("arc.zip", "a.txt") + Member("arc.zip", "b.txt"), "dogdog");
    EXPECT_EQ(Shell("sh '" + root + "/bak/JxUndo.sh'"), "");
    EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), before);
}

// The archive's backup from the first run stays; the second run writes none of the archive's
// members, into the archive or over that backup.
TEST_F(ArchiveRunTest, AnArchiveBackedUpByAnEarlierRunKeepsThatBackup)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "cat"}}, "zip");
    const std::string original = ReadRaw(root + "/src/arc.zip");
    options.backupFolder = dir.File("bak");
    const std::string script = root + "/bak/JxUndo.sh";
    // Each round replaces twice in the same archive. The second replace either writes the archive
    // in place, with a backup already there, or sends its changed copy to the backup folder, where
    // that backup has the same name.
    for (const bool toBackupDir : {false, true}) {
        SCOPED_TRACE(toBackupDir ? "changed copy" : "backup");
        files.Clear();
        reporter.GetArchives().Clear();
        AddArchive("arc.zip");
        AddArchiveMembers(reporter, "*.txt", files, nullptr);
        options.writeToBackupFolder = false;
        ReplaceResult first;
        Replace("cat", "dog", nullptr, first);
        const std::string once = ReadRaw(root + "/src/arc.zip");
        const std::string scriptOnce = ReadRaw(script);

        // The first replace has rewritten the archive, so its record is read anew. Leaving the old
        // entries in would also list every member twice.
        files.Clear();
        reporter.GetArchives().Clear();
        AddArchive("arc.zip");
        AddArchiveMembers(reporter, "*.txt", files, nullptr);
        options.writeToBackupFolder = toBackupDir;
        ReplaceResult second;
        Replace("dog", "cow", nullptr, second);
        // Neither the backup nor the undo script may change in the second run, or the way back to
        // the original content would be lost.
        EXPECT_EQ(ReadRaw(root + "/bak/arc.zip"), original);
        EXPECT_EQ(ReadRaw(script), scriptOnce);
        // A changed copy would have to take the name of the first backup, so nothing is written
        // and nothing counted: the archive still holds the "dog" of the first run. Without that
        // option the second run does write the archive, and both members become "cow".
        if (toBackupDir) {
            EXPECT_EQ(second.filesReplaced, 0);
            EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), once);
        } else {
            EXPECT_EQ(second.filesReplaced, 2);
            EXPECT_EQ(Member("arc.zip", "a.txt") + Member("arc.zip", "b.txt"), "cowcow");
        }
        // The script from the first run undoes both runs at once, as its backup predates them.
        EXPECT_EQ(Shell("sh '" + script + "'"), "");
        EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), original);
        // Removes the backup, so that the first run of the next round makes its own from the
        // restored archive.
        Shell("rm -rf '" + root + "/bak'");
    }
}

TEST_F(ArchiveRunTest, ArchivesOfTheSystemToolsPassTheirChecksAfterAReplace)
{
    Pack("arc.zip", {{"a.txt", "one cat\n"}, {"d/b.txt", "two cats\n"}}, "zip");
    Pack("arc.tar.gz", {{"a.txt", "one cat\n"}, {"d/b.txt", "no\n"}, {"c.txt", "cat cat\n"}}, "tgz");
    Pack("single.txt.gz", {{"single.txt", "the cat sat\n"}}, "gz");
    for (const char* name : {"arc.zip", "arc.tar.gz", "single.txt.gz"}) AddArchive(name);
    AddArchiveMembers(reporter, "*.*", files, nullptr);
    // Two members in the zip, three in the tar and one in the gzip file.
    ASSERT_EQ(files.size(), 6u);

    RecordingGui gui;
    auto search = MakePair("cat");
    CSearchReplaceRun counting(&files);
    RunSearchDirect(files, {search.get()}, options, gui, nullptr, &counting);
    // "cats" counts as a hit and "cat cat" as two, which makes 1 + 1 in the zip, 1 + 0 + 2 in the
    // tar and 1 in the gzip file. Only d/b.txt of the tar has none, hence five files.
    EXPECT_EQ(counting.GetTotalHits(), 6);
    EXPECT_EQ(counting.GetFilesWithHits(), 5);

    ReplaceResult result;
    Replace("cat", "dog", nullptr, result);
    EXPECT_EQ(result.replacements, 6);
    EXPECT_EQ(Shell("unzip -tq '" + root + "/src/arc.zip' >/dev/null"), "");
    // The names come back in the order they were packed, so a rewrite must not move changed
    // members to the end.
    EXPECT_EQ(Shell("tar -tzf '" + root + "/src/arc.tar.gz'"), "a.txt\nd/b.txt\nc.txt\n");
    EXPECT_EQ(Shell("gzip -t '" + root + "/src/single.txt.gz'"), "");
    EXPECT_EQ(Member("arc.zip", "d/b.txt"), "two dogs\n");
    EXPECT_EQ(Shell("tar -xOzf '" + root + "/src/arc.tar.gz' c.txt"), "dog dog\n");
    EXPECT_EQ(Shell("tar -xOzf '" + root + "/src/arc.tar.gz' d/b.txt"), "no\n");
    EXPECT_EQ(Shell("gzip -dc '" + root + "/src/single.txt.gz'"), "the dog sat\n");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, AnArchiveThatCannotBeWrittenIsReportedAndNotCounted)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "cat"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    const std::string whole = ReadRaw(root + "/src/arc.zip");
    options.promptMode = 1;
    // Another program cuts the archive short while the run asks about its last member.
    ScriptedPrompts prompts([&](const wxString&, const wxString& text) {
        // By now the change to a.txt is accepted but not yet written. A zip without a comment ends
        // in a 22-byte end record, so losing 30 bytes takes that record and a piece of the central
        // directory before it.
        if (text.Contains("b.txt")) WriteRaw(root + "/src/arc.zip", whole.substr(0, whole.size() - 30));
        return int(wxYES);
    });
    ReplaceResult result;
    Replace("cat", "dog", &prompts, result);
    // The archive stays just as the other program left it; the failed write puts nothing in its
    // place.
    EXPECT_EQ(ReadRaw(root + "/src/arc.zip"), whole.substr(0, whole.size() - 30));
    // Both members were answered with yes and changed, but none of it reached the archive, so the
    // counts go back to zero.
    EXPECT_EQ(result.filesReplaced, 0);
    EXPECT_EQ(result.replacements, 0);
    // The write comes after the last member, so its error appears under b.txt and not under a.txt.
    EXPECT_EQ(result.gui.RowsUnder("arc.zip | b.txt").back(),
              "Error writing archive " + dir.File("src/arc.zip"));
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, AStopStillWritesTheMembersDoneBefore)
{
    Pack("arc.zip", {{"a.txt", "cat"}, {"b.txt", "cat"}, {"c.txt", "cat"}}, "zip");
    AddArchive("arc.zip");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    options.promptMode = 1;
    ScriptedPrompts prompts([&](const wxString&, const wxString& text) {
        // The yes for a.txt is given before the stop. b.txt is cancelled at its question and c.txt
        // is not reached, which gives "dog", "cat", "cat".
        return text.Contains("b.txt") ? int(wxCANCEL) : int(wxYES);
    });
    ReplaceResult result;
    Replace("cat", "dog", &prompts, result);
    EXPECT_EQ(Member("arc.zip", "a.txt") + Member("arc.zip", "b.txt") + Member("arc.zip", "c.txt"), "dogcatcat");
    EXPECT_EQ(result.filesReplaced, 1);
    // The row about the stop comes last, although the archive is still written with the change to
    // a.txt.
    EXPECT_EQ(result.gui.Level0Rows().back(), "Execution interrupted by the user!");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, AMemberThatCannotBeExtractedIsSkipped)
{
    // The long run of one letter puts the hit at the far end of a.txt and makes the first member
    // take up most of the archive.
    Pack("arc.tar.gz", {{"a.txt", std::string(200000, 'c') + "cat"}, {"b.txt", "cat"}}, "tgz");
    // Cut the archive short inside the first member.
    const std::string whole = ReadRaw(root + "/src/arc.tar.gz");
    // The members are listed while the archive is whole and it is cut afterwards, so both are in
    // the list and the failure comes at extraction.
    AddArchive("arc.tar.gz");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    ASSERT_EQ(files.size(), 2u);
    WriteRaw(root + "/src/arc.tar.gz", whole.substr(0, whole.size() / 2));
    const std::string cut = ReadRaw(root + "/src/arc.tar.gz");
    ReplaceResult result;
    Replace("cat", "dog", nullptr, result);
    // With a.txt unreadable the archive cannot be put together again, so the cut file must stay as
    // it is. b.txt lies behind the cut and is not replaced either.
    EXPECT_EQ(ReadRaw(root + "/src/arc.tar.gz"), cut);
    EXPECT_EQ(result.filesReplaced, 0);
    EXPECT_EQ(result.gui.RowsUnder("arc.tar.gz | a.txt").at(0),
              "Error opening " + dir.File("src/arc.tar.gz") + " | a.txt");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

TEST_F(ArchiveRunTest, AMissingUnzipDirIsMadeAndItsMembersAreSearched)
{
    Pack("arc.zip", {{"a.txt", "cat a"}, {"d/c.txt", "cat c"}}, "zip");
    AddArchive("arc.zip");
    // Three levels are missing here. The reporter sees the new value although it was given the
    // options in SetUp.
    options.extractionFolder = dir.File("not/yet/there");
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    ASSERT_EQ(files.size(), 2u);
    // The folder is there as soon as the members are listed, before any run has begun.
    EXPECT_TRUE(wxFileName::DirExists(options.extractionFolder));
    RecordingGui gui;
    auto pair = MakePair("cat");
    reporter.SetInterface(&gui);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.Run(false);
    reporter.End();
    EXPECT_EQ(run.GetTotalHits(), 2);
    for (const wxString& row : gui.Rows())
        EXPECT_FALSE(row.StartsWith("Error")) << row;
    EXPECT_TRUE(TreeEntries(root + "/not/yet/there").empty()) << "the copies go after the run";
}

TEST_F(ArchiveRunTest, AnUnzipDirThatCannotBeMadeFailsEachMemberOnOneRow)
{
    Pack("arc.zip", {{"a.txt", "cat a"}, {"b.txt", "cat b"}}, "zip");
    AddArchive("arc.zip");
    // A plain file in the path stops the folder from being made for every user, while permission
    // bits would not stop root.
    WriteRaw(root + "/in-the-way", "a file where the folder would go");
    options.extractionFolder = dir.File("in-the-way/unzip");
    // The members are still listed; each one fails later, when the run opens it.
    AddArchiveMembers(reporter, "*.txt", files, nullptr);
    RecordingGui gui;
    auto pair = MakePair("cat");
    reporter.SetInterface(&gui);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.Run(false);
    reporter.End();
    EXPECT_EQ(run.GetTotalHits(), 0);
    for (const char* member : {"a.txt", "b.txt"}) {
        const wxString name = dir.File("src/arc.zip") + " | " + member;
        // The whole list of rows is compared, so a second message about the same failure would
        // also be noticed.
        EXPECT_EQ(gui.RowsUnder("arc.zip | " + wxString(member)),
                  std::vector<wxString>({"Error opening " + name}));
    }
}

// Rows as plain strings, so that a failure shows their text.
std::vector<std::string> Text(const std::vector<wxString>& rows)
{
    std::vector<std::string> out;
    for (const wxString& row : rows) out.push_back(row.ToStdString());
    return out;
}

// Selected by the masks and searched through its members, an archive is never also processed as
// raw bytes: a stored zip or a tar holds its members' text as it is, so a search would count each
// hit twice and a replace would change the bytes its members are then written back into.
TEST_F(ArchiveRunTest, AnArchiveWhoseMembersTakePartIsNotProcessedAsRawBytes)
{
    Pack("arc.zip", {{"a.txt", "a needle\n"}}, "zip0");
    Pack("arc.tar", {{"a.txt", "a needle\n"}}, "tar");
    Pack("arc.tar.gz", {{"a.txt", "a needle\n"}}, "tgz");
    // Makes sure that the text does stand in the raw bytes, as otherwise a raw search would find
    // nothing and the test would prove little.
    ASSERT_NE(ReadRaw(root + "/src/arc.zip").find("a needle"), std::string::npos);
    // "*" selects the archives themselves as well as their members, so each archive is in the run
    // both ways.
    Walk("*");
    ASSERT_EQ(Names(), std::vector<wxString>({"arc.tar", "arc.tar.gz", "arc.zip", "arc.tar | a.txt",
                                              "arc.tar.gz | a.txt", "arc.zip | a.txt"}));
    const std::vector<std::string> rawRow = {"Archive processed through its members, not as raw bytes"};

    RecordingGui gui;
    auto search = MakePair("needle");
    CSearchReplaceRun counting(&files);
    RunSearchDirect(files, {search.get()}, options, gui, nullptr, &counting);
    // One hit for each member. Reading the stored zip and the plain tar as raw bytes would add two
    // more, and the list has six entries of which three count as searched.
    EXPECT_EQ(counting.GetTotalHits(), 3);
    EXPECT_EQ(counting.GetFilesSearched(), 3);
    EXPECT_EQ(gui.Level0Rows().back().ToStdString(), "Searched 3 file(s), found 3 occurrences in 3 file(s)");
    for (const char* name : {"arc.zip", "arc.tar", "arc.tar.gz"}) EXPECT_EQ(Text(gui.RowsUnder(name)), rawRow) << name;

    ReplaceResult result;
    // The new text is two bytes longer, so each member grows from 9 to 11 bytes and the sizes the
    // archive records have to follow. The system tools below would trip over old ones.
    Replace("needle", "needle-x", nullptr, result);
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(result.filesReplaced, 3);
    for (const char* name : {"arc.zip", "arc.tar", "arc.tar.gz"})
        EXPECT_EQ(Text(result.gui.RowsUnder(name)), rawRow) << name;
    EXPECT_EQ(Shell("unzip -tq '" + root + "/src/arc.zip' >/dev/null"), "");
    EXPECT_EQ(Member("arc.zip", "a.txt"), "a needle-x\n");
    EXPECT_EQ(Shell("tar -tf '" + root + "/src/arc.tar'"), "a.txt\n");
    EXPECT_EQ(Shell("tar -xOf '" + root + "/src/arc.tar' a.txt"), "a needle-x\n");
    EXPECT_EQ(Shell("tar -tzf '" + root + "/src/arc.tar.gz'"), "a.txt\n");
    EXPECT_EQ(Shell("tar -xOzf '" + root + "/src/arc.tar.gz' a.txt"), "a needle-x\n");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

// Without members of its own in the run, an archive the masks select is a file like any other.
TEST_F(ArchiveRunTest, AnArchiveWithoutMembersInTheRunIsSearchedAsRawBytes)
{
    Pack("arc.zip", {{"a.txt", "a needle\n"}}, "zip0");
    // The mask takes arc.zip but not a.txt, so the archive enters the list with no member beside
    // it.
    Walk("*.zip");
    ASSERT_EQ(Names(), std::vector<wxString>({"arc.zip"}));
    RecordingGui gui;
    auto search = MakePair("needle");
    CSearchReplaceRun counting(&files);
    RunSearchDirect(files, {search.get()}, options, gui, nullptr, &counting);
    // The hit comes from the zip's own bytes, which hold the text because the member is stored
    // uncompressed.
    EXPECT_EQ(counting.GetTotalHits(), 1);
    EXPECT_EQ(gui.HitRows().size(), 1u);
}

// An archive reached under a second name (a symlink, before or after the archive's own name):
// its members are processed once, under the first name, and the archive is rewritten once.
TEST_F(ArchiveRunTest, AnArchiveUnderTwoNamesHasItsMembersProcessedOnce)
{
    Pack("arc.zip", {{"a.txt", "a needle\n"}, {"b.txt", "no hit\n"}}, "zip");
    // The links sort on either side of arc.zip, so the walk meets one name before the real file
    // and one after it. Their target is relative and resolves inside src.
    ASSERT_EQ(symlink("arc.zip", (root + "/src/a-link.zip").c_str()), 0);
    ASSERT_EQ(symlink("arc.zip", (root + "/src/link.zip").c_str()), 0);
    Walk("*.txt");
    // Three names with two members each; the repeats are sorted out during the run, not in the
    // list.
    ASSERT_EQ(files.size(), 6u);
    ReplaceResult result;
    // The new text contains the old one, so a member processed twice would end up as "needle-x-x".
    Replace("needle", "needle-x", nullptr, result);
    EXPECT_EQ(result.replacements, 1);
    EXPECT_EQ(result.filesReplaced, 1);
    EXPECT_EQ(Member("arc.zip", "a.txt"), "a needle-x\n");
    EXPECT_EQ(Member("arc.zip", "b.txt"), "no hit\n");
    EXPECT_EQ(Shell("unzip -tq '" + root + "/src/arc.zip' >/dev/null"), "");
    for (const char* link : {"a-link.zip", "link.zip"}) {
        struct stat st;
        // lstat looks at the link itself. A rewrite that put the new archive under the link's name
        // would leave a plain file there and the real archive unchanged.
        ASSERT_EQ(lstat((root + "/src/" + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    // a-link.zip comes first in the list and gets the work, so the members under the two later
    // names have just a row that points back to it.
    for (const char* later : {"arc.zip", "link.zip"}) {
        for (const char* member : {"a.txt", "b.txt"}) {
            EXPECT_EQ(Text(result.gui.RowsUnder(wxString(later) + " | " + member)),
                      std::vector<std::string>({"Same file as " + root + "/src/a-link.zip | " + member +
                                                ", already processed"}))
                << later << " | " << member;
        }
    }
    // The totals stand in the last row but one after a replace. Two of the six entries count as
    // searched, those under the first name.
    EXPECT_EQ(Text(result.gui.Level0Rows()).at(result.gui.Level0Rows().size() - 2),
              "Searched 2 file(s), found 1 occurrences in 1 file(s)");
    EXPECT_TRUE(TreeEntries(root + "/unzip").empty());
}

}  // namespace

namespace {

// The members of an archive are extracted from one stream, read on from member to member; a
// member met out of order opens the archive afresh.
TEST(ArchiveStream, ConsecutiveMembersShareOneStream)
{
    TempFolder dir;
    const std::string root = dir.Path().ToStdString();
    // a.txt is packed before b.txt, and the stream checks below depend on that order.
    ASSERT_EQ(std::system(("cd '" + root + "' && printf 1 > a.txt && printf 2 > b.txt && tar -czf arc.tgz a.txt b.txt")
                              .c_str()),
              0);
    CSearchOptions options;
    options.extractionFolder = dir.Path();
    CRunReporter reporter;
    reporter.SetOptions(&options);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(dir.File("arc.tgz"), info));
    reporter.GetArchives().Add(new CFileData(dir.File("arc.tgz"), info));
    CFileArray files;
    AddArchiveMembers(reporter, "*.*", files, nullptr);
    ASSERT_EQ(files.size(), 2u);
    // Opening gives the archive's stream; PrepareContent then reads on in it to the member and
    // writes the copy found at the file's path.
    wxArchiveInputStream* first = reporter.OpenArchiveMember(files[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(files[0]->PrepareContent(first));
    // The same pointer means that the archive was not opened again. For a compressed tar, a new
    // stream for each member would unpack everything before it once more.
    EXPECT_EQ(reporter.OpenArchiveMember(files[1]), first);
    EXPECT_TRUE(files[1]->PrepareContent(first));
    // The content shows that the shared stream had moved on to b.txt and did not hand out a.txt
    // again.
    EXPECT_EQ(ReadBytes(files[1]->path), "2");
    // The first member again lies behind the stream: only a fresh one finds it.
    EXPECT_FALSE(files[0]->PrepareContent(reporter.OpenArchiveMember(files[0])));
    // The true asks for a new stream, which starts at the front of the archive and so reaches
    // a.txt.
    EXPECT_TRUE(files[0]->PrepareContent(reporter.OpenArchiveMember(files[0], true)));
    // Both members are reported as done with zero for the two counts, and the second one as the
    // last, after which no archive may be left waiting to be written.
    for (CFileData* f : files) reporter.FileDone(f, f == files[1], 0, 0);
    EXPECT_FALSE(reporter.HasPendingArchive());
}

}  // namespace
