// The directory walk over temporary trees: selection, pruning, archives, progress, cancel and the
// Linux entries a walk must survive.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WalkTestTree.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/FileInfo.h"
#include "platform/SafeReplace.h"

namespace {

// Names outside ASCII need the UTF-8 character locale the program sets at start.
class Utf8Locale {
public:
    // The name setlocale returns may be overwritten by the next call, so it is copied into the
    // string before the locale is switched. If C.UTF-8 is not installed the second call changes
    // nothing, and the destructor then simply sets the same locale again.
    Utf8Locale() : saved(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C.UTF-8"); }
    ~Utf8Locale() { std::setlocale(LC_ALL, saved.c_str()); }

private:
    std::string saved;
};

// Keeps the progress texts in call order and answers false at one chosen call. The default of -1
// can never equal the number of messages, so a dialog built without an argument records and never
// cancels.
class RecordingDialog : public CWalkProgressDialog {
public:
    explicit RecordingDialog(int cancelAtCall = -1) : cancelAt(cancelAtCall) {}
    bool Pulse(const wxString& message) override
    {
        // Stored before the count is compared, so the call that cancels is recorded too: with
        // cancelAt 3 the third call returns false and messages holds 3 texts. A fourth call would
        // return true again, which is why the cancel tests also check the number of messages.
        messages.push_back(message);
        return int(messages.size()) != cancelAt;
    }
    std::vector<wxString> messages;
    int cancelAt;
};

class RecordingStatusBar : public CWalkStatusBar {
public:
    void SetStatusText(const wxString& text) override { texts.push_back(text); }
    std::vector<wxString> texts;
};

// Stands for a user who stops the walk while events are being handled: the flag changes inside the
// yield, not through a return value. The flag is held by reference and must outlive this object.
class CancellingYield : public CWalkEventYield {
public:
    CancellingYield(std::atomic<bool>& flag, int callsBeforeStop) : stop(flag), remaining(callsBeforeStop) {}
    void YieldForEvents() override
    {
        ++calls;
        // With 3 the counter goes 2, 1, 0 and the flag is set during the third call. Later calls
        // take it below zero and leave the flag alone, while calls goes on counting and so shows a
        // walk that failed to stop.
        if (--remaining == 0)
            stop = true;
    }
    std::atomic<bool>& stop;
    int remaining;
    int calls = 0;
};

// Turns a result list into plain strings without changing its order, so one comparison checks both
// which files were taken and the sequence they came in.
std::vector<std::string> RelativePaths(const CFileArray& files)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < files.GetCount(); ++i)
        out.push_back(files[i]->GetRelativePath().utf8_string());
    return out;
}

// The tree every table row walks. In name order the start folder lists:
// a.txt b.bak big.bak data.tar.gz notes.md obj/ pack.zip README src/ sub/
class WalkTree : public ::testing::Test {
protected:
    // Gives 14 files in 7 folders, counting the start folder: obj, obj/inner, src, src/obj, sub
    // and sub/deep are the other six. The counts in the tests below rest on these numbers, so a
    // file or folder added here changes them.
    void SetUp() override
    {
        for (const char* f : {"a.txt", "b.bak", "big.bak", "data.tar.gz", "notes.md", "pack.zip", "README",
                              "obj/o.txt", "obj/inner/p.txt", "src/r.txt", "src/obj/q.txt", "sub/c.txt",
                              "sub/deep/d.txt", "sub/deep/e.bak"})
            tree.File(f);
    }

    // Holds the lists the walker fills through pointers and the numbers copied from it, so that a
    // test can look at them after the walker is gone.
    struct Walk {
        CFileArray files;
        CFileArray archives;
        uint64_t handed = 0;
        uint64_t fileCount = 0;
        uint64_t dirCount = 0;
    };

    // Walks with an open filter, no dialog and no cancel flag, so the masks and the recurse
    // setting alone decide the result. An empty start means the root of the fixture's tree.
    void Run(Walk& walk, const wxString& masks, bool recurse = true, const wxString& start = wxString())
    {
        CDirFileDataTraverser walker(&walk.files, masks, CFileFilter(), recurse, nullptr, nullptr);
        // The two masks written here do not match data.tar.gz; it gets into the archive list
        // through ArchiveStreamMasks, which is appended to the same mask string.
        walker.SetArchiveMasks(wxString(wxT("*.zip;*.jar")) + ArchiveStreamMasks, &walk.archives);
        walk.handed = walker.Traverse(start.empty() ? wxString::FromUTF8(tree.root) : start);
        walk.fileCount = walker.GetFileCount();
        walk.dirCount = walker.GetDirCount();
    }

    WalkTestTree tree;
};

// One row of the table: the masks, whether subfolders are walked, and the exact relative paths
// expected, in walk order.
struct SelectionCase {
    const char* masks;
    bool recurse;
    std::vector<std::string> expected;
};

// A folder's contents stand where the folder's name sorts among its neighbours, so
// /obj/inner/p.txt comes before /obj/o.txt and both before /pack.zip. It must stay above
// selectionCases, whose rows copy it: objects in one source file are initialised from top to
// bottom.
const std::vector<std::string> everything = {
    "/a.txt",           "/b.bak",     "/big.bak",        "/data.tar.gz",   "/notes.md",
    "/obj/inner/p.txt", "/obj/o.txt", "/pack.zip",       "/README",        "/src/obj/q.txt",
    "/src/r.txt",       "/sub/c.txt", "/sub/deep/d.txt", "/sub/deep/e.bak"};

const SelectionCase selectionCases[] = {
    {"*.txt",
     true,
     {"/a.txt", "/obj/inner/p.txt", "/obj/o.txt", "/src/obj/q.txt", "/src/r.txt", "/sub/c.txt",
      "/sub/deep/d.txt"}},
    {"*.txt", false, {"/a.txt"}},
    {"*.*", true, everything},
    {"*.txt;~*.bak",
     true,
     {"/a.txt", "/obj/inner/p.txt", "/obj/o.txt", "/src/obj/q.txt", "/src/r.txt", "/sub/c.txt",
      "/sub/deep/d.txt"}},
    {"*.*;~*.bak;b*.bak",
     true,
     {"/a.txt", "/b.bak", "/big.bak", "/data.tar.gz", "/notes.md", "/obj/inner/p.txt", "/obj/o.txt",
      "/pack.zip", "/README", "/src/obj/q.txt", "/src/r.txt", "/sub/c.txt", "/sub/deep/d.txt"}},
    {"*.txt;;~r*",
     true,
     {"/a.txt", "/obj/inner/p.txt", "/obj/o.txt", "/src/obj/q.txt", "/sub/c.txt", "/sub/deep/d.txt"}},
    {"\\*.txt", true, {"/a.txt"}},
    {"/*.txt", true, {"/a.txt"}},
    {"sub\\*.txt", true, {"/sub/c.txt"}},
    {"sub/*.txt", true, {"/sub/c.txt"}},
    {"sub\\*\\", true, {"/sub/c.txt", "/sub/deep/d.txt", "/sub/deep/e.bak"}},
    {"sub/*/*.txt", true, {"/sub/c.txt", "/sub/deep/d.txt"}},
    {"*\\obj\\*.txt", true, {"/obj/o.txt", "/src/obj/q.txt"}},
    {"*/obj/*/", true, {"/obj/inner/p.txt", "/obj/o.txt", "/src/obj/q.txt"}},
    {"*.*;~obj\\*\\",
     true,
     {"/a.txt", "/b.bak", "/big.bak", "/data.tar.gz", "/notes.md", "/pack.zip", "/README", "/src/obj/q.txt",
      "/src/r.txt", "/sub/c.txt", "/sub/deep/d.txt", "/sub/deep/e.bak"}},
    {"*.*;~*/obj/*/",
     true,
     {"/a.txt", "/b.bak", "/big.bak", "/data.tar.gz", "/notes.md", "/pack.zip", "/README", "/src/r.txt",
      "/sub/c.txt", "/sub/deep/d.txt", "/sub/deep/e.bak"}},
    {"~obj/*/;*.*", true, everything},
    // A later include with a folder part selects again inside an excluded folder.
    {"*.*;~obj\\*\\;obj\\inner\\*.txt",
     true,
     {"/a.txt", "/b.bak", "/big.bak", "/data.tar.gz", "/notes.md", "/obj/inner/p.txt", "/pack.zip", "/README",
      "/src/obj/q.txt", "/src/r.txt", "/sub/c.txt", "/sub/deep/d.txt", "/sub/deep/e.bak"}},
    {"readme", true, {"/README"}},
    {"~*.txt", true, {}},
    {"", true, {}},
};

// Takes the tree and Run from the fixture and the row from the parameter, so SetUp builds a new
// tree for each row.
class WalkSelection : public WalkTree, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(WalkSelection, SelectsByTheMasksInNameOrder)
{
    const SelectionCase& c = GetParam();
    Walk walk;
    Run(walk, wxString::FromUTF8(c.masks), c.recurse);
    EXPECT_EQ(RelativePaths(walk.files), c.expected) << c.masks;
    // Archives are collected whatever the masks say.
    EXPECT_EQ(RelativePaths(walk.archives), (std::vector<std::string>{"/data.tar.gz", "/pack.zip"}));
}

INSTANTIATE_TEST_SUITE_P(Table, WalkSelection, ::testing::ValuesIn(selectionCases));

// An excluded folder is skipped as a whole when no later mask could select something inside it.
// The folder count shows that it was not entered, which the list of files alone could not tell.
TEST_F(WalkTree, ExcludedFoldersArePrunedAndNotCounted)
{
    // Leaving out obj removes two folders and two files, 7 - 2 = 5 and 14 - 2 = 12; leaving out
    // src/obj as well gives 4 and 11. In the last row obj must be walked to reach obj/inner, and
    // the count is the full 14 although obj/o.txt stays excluded: files are counted as they are
    // met, not as they are selected.
    struct {
        const char* masks;
        uint64_t dirs;
        uint64_t files;
    } cases[] = {
        {"*.*", 7, 14},
        {"*.*;~obj\\*\\", 5, 12},          // start, src, src/obj, sub, sub/deep
        {"*.*;~*\\obj\\*\\", 4, 11},       // no folder named obj at any depth
        {"~obj/*/;*.*", 7, 14},            // the last mask has no folder part
        {"*.*;~obj/*/*.*", 5, 12},         // the same exclusion followed by *.*
        {"*.*;~obj/*/;\\*.txt", 5, 12},    // a later include of the start folder cannot reach obj
        {"*.*;~obj/*/;obj/inner/", 7, 14}, // a later include inside obj keeps it walked
    };
    for (const auto& c : cases) {
        Walk walk;
        Run(walk, wxString::FromUTF8(c.masks));
        EXPECT_EQ(walk.dirCount, c.dirs) << c.masks;
        EXPECT_EQ(walk.fileCount, c.files) << c.masks;
        // Traverse returns the number of files met as well, so in a single walk it equals
        // GetFileCount.
        EXPECT_EQ(walk.handed, c.files) << c.masks;
    }
}

TEST_F(WalkTree, RecordsKeepTheRealNameAndTheirRootAndNamePositions)
{
    Walk walk;
    // The mask is written in lower case on purpose: the record must carry README as the folder
    // spells it, since on a file system that tells case apart the mask's spelling would open
    // nothing.
    Run(walk, wxT("readme;sub/*.txt"));
    ASSERT_EQ(walk.files.GetCount(), 2u);
    const CFileData& readme = *walk.files[0];
    EXPECT_EQ(readme.GetFullPath().utf8_string(), tree.Path("README"));
    // The name part starts with its separator. For a file directly in the start folder it equals
    // the relative path; for sub/c.txt the two differ, as the last two checks show.
    EXPECT_EQ(readme.GetNamePart(), wxT("/README"));
    EXPECT_EQ(readme.GetRootDir().utf8_string(), tree.root);
    // The fixture passes no content for README, and the file helper then writes a single byte.
    EXPECT_EQ(readme.size, 1u);
    EXPECT_TRUE(readme.lastWriteTime.IsValid());
    const CFileData& sub = *walk.files[1];
    EXPECT_EQ(sub.GetRelativePath(), wxT("/sub/c.txt"));
    EXPECT_EQ(sub.GetNamePart(), wxT("/c.txt"));
}

TEST_F(WalkTree, AStartPathWithATrailingSeparatorWalksTheSame)
{
    // The separator must not be doubled or counted into the root: the relative path has to stay
    // /a.txt for both endings.
    for (const char* suffix : {"/", "\\"}) {
        Walk walk;
        Run(walk, wxT("*.txt"), false, wxString::FromUTF8(tree.root + suffix));
        EXPECT_EQ(RelativePaths(walk.files), (std::vector<std::string>{"/a.txt"})) << suffix;
    }
    Walk none;
    CDirFileDataTraverser walker(&none.files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    // An empty start, a missing folder and a plain file each give 0 and add no record. The walker
    // can be used again after such a start.
    EXPECT_EQ(walker.Traverse(wxString()), 0u);
    EXPECT_EQ(walker.Traverse(wxString::FromUTF8(tree.Path("missing"))), 0u);
    EXPECT_EQ(walker.Traverse(wxString::FromUTF8(tree.Path("a.txt"))), 0u);
    EXPECT_EQ(none.files.GetCount(), 0u);
}

TEST_F(WalkTree, TotalsTheSizesOfTheRecordsAdded)
{
    tree.File("sized/a.txt", std::string(1000, 'a'));
    tree.File("sized/b.txt", std::string(234, 'b'));
    tree.File("sized/c.bin", std::string(50, 'c'));
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), false, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.Path("sized")));
    EXPECT_EQ(walker.GetTotalSize(), 1234u);
}

TEST_F(WalkTree, TheFirstProgressTextCountsTheStartFolder)
{
    CFileArray files;
    RecordingDialog dialog;
    RecordingStatusBar bar;
    CDirFileDataTraverser walker(&files, wxT("*.md"), CFileFilter(), true, &dialog, nullptr);
    walker.SetStatusBar(&bar);
    const wxString start = wxString::FromUTF8(tree.root);
    walker.Traverse(start);
    ASSERT_FALSE(dialog.messages.empty());
    // This report comes at a.txt, the first file met, which *.md does not select. The start folder
    // is already counted by then, so the text says 1 directory and not 0.
    EXPECT_EQ(dialog.messages[0], wxT("Found 0 files in 1 directories\n") + start);
    // One report for the first file and one per folder entered; the status bar repeats each and
    // shows the totals at the end of the start path.
    EXPECT_EQ(dialog.messages.size(), 7u);
    ASSERT_EQ(bar.texts.size(), 8u);
    EXPECT_EQ(bar.texts.back(), wxT("Found 1 files in 7 directories\n") + start);
    // notes.md sorts before obj/, so it has been found when obj is entered, and obj itself is
    // counted before its report is made: 1 file, 2 directories.
    EXPECT_EQ(dialog.messages[1], wxT("Found 1 files in 2 directories\n") + start + wxT("/obj"));
}

TEST_F(WalkTree, AFolderMetFirstCountsTheStartFolderToo)
{
    // A tree of its own, with no file directly in the start folder. The first report then comes
    // from entering a folder, not from meeting a file, and it must count both the start folder and
    // a.
    WalkTestTree other;
    other.File("a/x.txt");
    CFileArray files;
    RecordingDialog dialog;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, &dialog, nullptr);
    walker.Traverse(wxString::FromUTF8(other.root));
    EXPECT_EQ(walker.GetDirCount(), 2u);
    ASSERT_FALSE(dialog.messages.empty());
    EXPECT_TRUE(dialog.messages[0].StartsWith(wxT("Found 0 files in 2 directories\n")));
}

// A folder large enough to pass the progress steps at 50 and 100 files, followed by zzz, which a
// walk that was stopped in big must not reach.
class WalkCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[16];
        for (int i = 0; i < 120; ++i) {
            // The zero padding makes name order equal to number order, so the last file kept can
            // be worked out: the file met as number n is f(n-1), for example f099 as number 100.
            snprintf(name, sizeof name, "f%03d.txt", i);
            tree.File(std::string("big/") + name);
        }
        tree.File("zzz/after.txt");
    }
    WalkTestTree tree;
};

// The report for file 100 comes before that file is added, so refusing it leaves 99 records, f000
// to f098. The walker also sets the caller's flag, which lets the caller tell a cancelled walk
// from a complete one.
TEST_F(WalkCancel, CancelInTheDialogKeepsWhatWasFound)
{
    CFileArray files;
    std::atomic<bool> cancel{false};
    RecordingDialog dialog(3); // reports come at the folder big and at files 50 and 100
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, &dialog, &cancel);
    walker.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_TRUE(cancel.load());
    ASSERT_EQ(files.GetCount(), 99u);
    EXPECT_EQ(files[98]->GetRelativePath(), wxT("/big/f098.txt"));
    // A fourth message would mean that the walk went on to zzz after the refusal.
    EXPECT_EQ(dialog.messages.size(), 3u);
}

// Without a caller's flag the walker has to remember the refusal itself. Were it lost on the way
// back from big to the start folder, zzz/after.txt would follow the 49 files.
TEST_F(WalkCancel, CancelWithoutAFlagStillEndsEveryLevel)
{
    CFileArray files;
    RecordingDialog dialog(2); // at file 50
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, &dialog, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.root));
    ASSERT_EQ(files.GetCount(), 49u);
    EXPECT_EQ(files[48]->GetRelativePath(), wxT("/big/f048.txt"));
    EXPECT_EQ(dialog.messages.size(), 2u);
}

// The flag has to be looked at again after the yield and before the next file is added: set during
// the yield at file 100, it leaves 99 records. This works without a dialog.
TEST_F(WalkCancel, StopDuringAYieldEndsTheWalk)
{
    CFileArray files;
    std::atomic<bool> stop{false};
    CancellingYield yield(stop, 3); // the folder big, file 50, file 100
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, nullptr, &stop);
    walker.SetEventYield(&yield);
    walker.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(yield.calls, 3);
    EXPECT_EQ(files.GetCount(), 99u);
}

TEST_F(WalkCancel, AFlagSetBeforehandWalksNothing)
{
    CFileArray files;
    std::atomic<bool> stop{true};
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, nullptr, &stop);
    walker.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_EQ(files.GetCount(), 0u);
}

// Two walks of one folder, one filtering by size and one by attribute. The masks select all four
// files, so what is missing from a list was dropped by the filter.
TEST(WalkFilter, TheFilterDropsRecordsTheMasksSelected)
{
    WalkTestTree tree;
    tree.File("small.txt", "12");
    tree.File("large.txt", std::string(500, 'x'));
    tree.File("locked.txt", "1234");
    ASSERT_EQ(chmod(tree.Path("locked.txt").c_str(), 0444), 0);
    tree.File("other.txt", "1234");

    CFileFilter bySize;
    // The sizes are 2, 500, 4 and 4 bytes. Limits of 3 and 100 leave the two files of 4, and the
    // total of 8 shows that dropped files are not added to it.
    bySize.minSize = 3;
    bySize.maxSize = 100;
    CFileArray sized;
    CDirFileDataTraverser sizeWalk(&sized, wxT("*.txt"), bySize, false, nullptr, nullptr);
    sizeWalk.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_EQ(RelativePaths(sized), (std::vector<std::string>{"/locked.txt", "/other.txt"}));
    EXPECT_EQ(sizeWalk.GetTotalSize(), 8u);

    // "Read Only" checked, the other boxes unchecked: the natural Linux setting skips exactly
    // the read-only files (system and archive are never set here).
    CFileFilter readOnly;
    // The size limits stay at their defaults here, so small.txt and large.txt come back and
    // locked.txt, with mode 0444, is the one left out.
    readOnly.skipBits = FileAttrReadOnly;
    readOnly.ignoreBits = 0;
    CFileArray writable;
    CDirFileDataTraverser attrWalk(&writable, wxT("*.txt"), readOnly, false, nullptr, nullptr);
    attrWalk.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_EQ(RelativePaths(writable), (std::vector<std::string>{"/large.txt", "/other.txt", "/small.txt"}));
}

// Linux entries a walk meets that Windows folders never held.
TEST(WalkLinux, SymlinkLoopsEnd)
{
    WalkTestTree tree;
    tree.File("a/x.txt");
    tree.Symlink("a/up", "..");
    tree.Symlink("self", ".");
    tree.Symlink("a/abs", tree.root);
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/a/x.txt"}));
    EXPECT_EQ(walker.GetDirCount(), 2u);
}

TEST(WalkLinux, SymlinkedFilesAreFollowedAndDanglingLinksSkipped)
{
    WalkTestTree tree;
    tree.File("real.txt", "hello");
    tree.Symlink("link.txt", "real.txt");
    tree.Symlink("dangling.txt", "nowhere.txt");
    // A link to itself, which the system refuses to resolve with ELOOP. Like the dangling link it
    // leads to no file and is left out.
    tree.Symlink("loop.txt", "loop.txt");
    CFileArray files;
    CFileArray archives;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    walker.SetArchiveMasks(wxT("*.txt"), &archives);
    walker.Traverse(wxString::FromUTF8(tree.root));
    ASSERT_EQ(RelativePaths(files), (std::vector<std::string>{"/link.txt", "/real.txt"}));
    // The link's own size would be 8, the length of the text real.txt; 5 is the length of hello,
    // so the link was followed.
    EXPECT_EQ(files[0]->size, 5u); // the target's information
    EXPECT_EQ(archives.GetCount(), 2u);
}

// Opening a pipe that has no writer would block the reader, and a device has no content of fixed
// length, so neither may get into a list. The links check that the kind of the target decides, not
// the kind of the entry.
TEST(WalkLinux, FifosSocketsAndDevicesAreSkipped)
{
    WalkTestTree tree;
    tree.File("a.txt");
    ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0644), 0);
    tree.Symlink("to-pipe.txt", "pipe.txt");
    tree.Symlink("null.txt", "/dev/null");
    CFileArray files;
    CFileArray archives;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    // Archives are gathered by a mask list of their own, so they need the same check: *.* would
    // take the pipe as well if its name alone counted.
    walker.SetArchiveMasks(wxT("*.*"), &archives);
    walker.Traverse(wxString::FromUTF8(tree.root));
    EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/a.txt"}));
    EXPECT_EQ(RelativePaths(archives), (std::vector<std::string>{"/a.txt"}));
}

TEST(WalkLinux, EntriesComeInNameOrderWithoutRegardToCase)
{
    WalkTestTree tree;
    for (const char* f : {"b.txt", "C.txt", "A.txt", "a_b.txt", "B2.txt", "d/x.txt", "Ab.txt", "c2/y.txt"})
        tree.File(f);
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.root));
    // Names compare in lower case by character code: a.txt, a_b.txt, ab.txt follow '.' 0x2E, '_'
    // 0x5F, 'b' 0x62. Folding to upper case would put Ab.txt before a_b.txt, because 'B' is 0x42.
    // Folders sort among the files, so c2 comes right after C.txt: '.' is below '2'.
    EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/A.txt", "/a_b.txt", "/Ab.txt", "/b.txt",
                                                              "/B2.txt", "/C.txt", "/c2/y.txt", "/d/x.txt"}));
}

TEST(WalkLinux, UnreadableFoldersAreLeftOutAndTheWalkGoesOn)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    WalkTestTree tree;
    tree.File("closed/secret.txt");
    tree.File("open/x.txt");
    ASSERT_EQ(chmod(tree.Path("closed").c_str(), 0), 0);
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.*"), CFileFilter(), true, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.root));
    // Without its permissions the folder cannot be emptied, so they are given back once the walk
    // is over and before the tree goes away.
    chmod(tree.Path("closed").c_str(), 0755);
    EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/open/x.txt"}));
}

// The walk's n-th reading of an entry's information fails with the errno given.
int g_statCalls = 0;
int g_failStatAt = 0;
int g_failStatWith = 0;
// Returning 0 lets the step go ahead. Other steps are neither failed nor counted, so the number in
// g_failStatAt refers to readings of information alone, starting at 1. Readings after the chosen
// one succeed again.
int FailNthStat(FileStep step)
{
    if (step != FileStep::Stat)
        return 0;
    return ++g_statCalls == g_failStatAt ? g_failStatWith : 0;
}

// An entry whose information cannot be read (an I/O error) is no reason to pass over a file
// without a word: it is listed, whatever the filter, for the run to report it as a file it cannot
// open. An entry that is gone by then is no file of the set.
TEST(WalkLinux, AnEntryWhoseInformationCannotBeReadIsListedForTheRun)
{
    // Plain files are asked in name order, so b.txt is reading 2, after a.txt. A link is asked
    // while the folder is listed, before the plain files, so there b.txt is reading 1. EIO and
    // ENOMEM say nothing about whether the file exists and keep it listed; ENOENT and ELOOP mean
    // there is no file behind the name.
    const struct Case {
        const char* name;
        bool link;  // b.txt is a link to a.txt, read while the folder is listed
        int failAt; // which reading fails
        int error;
        bool listed; // b.txt is in the list
    } cases[] = {
        {"a file, I/O error", false, 2, EIO, true},       {"a file, no memory", false, 2, ENOMEM, true},
        {"a file that is gone", false, 2, ENOENT, false}, {"a link, I/O error", true, 1, EIO, true},
        {"a link to nowhere", true, 1, ENOENT, false},    {"a link that loops", true, 1, ELOOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkTestTree tree;
        tree.File("a.txt", "12345");
        if (c.link)
            tree.Symlink("b.txt", "a.txt");
        else
            tree.File("b.txt", "12345");
        tree.File("c.txt", "12345");
        CFileFilter filter;
        filter.minSize = 4; // it cannot be asked of b.txt
        CFileArray files;
        CDirFileDataTraverser walker(&files, wxT("*.txt"), filter, true, nullptr, nullptr);
        // The counter starts again for each case, since readings of the previous walk would move
        // the failure to another entry.
        g_statCalls = 0;
        g_failStatAt = c.failAt;
        g_failStatWith = c.error;
        SetFileStepHook(&FailNthStat);
        walker.Traverse(wxString::FromUTF8(tree.root));
        // The hook comes off right after the walk, before the continue below and before
        // PrepareContent, so that it affects nothing but the walk.
        SetFileStepHook(nullptr);
        if (!c.listed) {
            EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/a.txt", "/c.txt"}));
            continue;
        }
        ASSERT_EQ(RelativePaths(files), (std::vector<std::string>{"/a.txt", "/b.txt", "/c.txt"}));
        const CFileData* unreadable = files[1];
        EXPECT_EQ(unreadable->infoError, c.error);
        EXPECT_EQ(unreadable->GetFullPath().utf8_string(), tree.Path("b.txt"));
        EXPECT_EQ(unreadable->GetNamePart(), "/b.txt");
        // PrepareContent is called on a temporary copy, because the record is reached through a
        // const pointer. The a.txt record below serves as the counterpart that can be opened.
        EXPECT_FALSE(CFileData(*unreadable).PrepareContent(nullptr)) << "the run must not open it";
        EXPECT_EQ(files[0]->infoError, 0);
        EXPECT_TRUE(CFileData(*files[0]).PrepareContent(nullptr));
        // a.txt and c.txt give 5 + 5 = 10; b.txt has no known size and adds nothing.
        EXPECT_EQ(walker.GetTotalSize(), 10u);
    }
}

// The list of failed starts grows over several calls in call order, and the good start between the
// two bad ones neither adds to it nor clears it. The records of that good start are kept as well.
TEST(WalkLinux, AStartFolderThatCannotBeOpenedIsNamedForTheCaller)
{
    WalkTestTree tree;
    tree.File("here/a.txt");
    tree.File("here/closed/b.txt");
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.Path("missing")));
    walker.Traverse(wxString::FromUTF8(tree.Path("here")));
    walker.Traverse(wxString::FromUTF8(tree.Path("here/a.txt")));
    ASSERT_EQ(walker.GetUnwalkedFolders().size(), 2u);
    EXPECT_EQ(walker.GetUnwalkedFolders()[0].path.utf8_string(), tree.Path("missing"));
    EXPECT_EQ(walker.GetUnwalkedFolders()[0].error, ENOENT);
    EXPECT_EQ(walker.GetUnwalkedFolders()[1].path.utf8_string(), tree.Path("here/a.txt"));
    // A plain file given as start exists but is no folder, hence ENOTDIR and not ENOENT, and a.txt
    // is not added a second time.
    EXPECT_EQ(walker.GetUnwalkedFolders()[1].error, ENOTDIR);
    EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/a.txt", "/closed/b.txt"}));
}

TEST(WalkLinux, NamesOutsideAsciiAndNamesThatAreNotUtf8AreKept)
{
    // Declared first, so the locale is in force before the tree and the walk turn names into
    // characters.
    Utf8Locale locale;
    WalkTestTree tree;
    tree.File("été.txt");
    tree.File(std::string("bad\xff") + ".txt");
    tree.File("plain.txt");
    CFileArray files;
    CDirFileDataTraverser walker(&files, wxT("*.TXT"), CFileFilter(), true, nullptr, nullptr);
    walker.Traverse(wxString::FromUTF8(tree.root));
    // Code point order, as the folded names compare; the invalid byte is carried as a private-use
    // character, so the record opens the very file the walk met.
    const std::string bad = std::string("/bad\xff") + ".txt";
    ASSERT_EQ(files.size(), 3u);
    // Compared as bytes, because the byte 0xFF is not valid UTF-8. The round trip from the folder
    // entry to the record and back must give the same name.
    EXPECT_EQ(PathToBytes(files[0]->GetRelativePath()), bad);
    EXPECT_EQ(RelativePaths(files)[1], "/plain.txt");
    // é is U+00E9, above the ASCII letters, so this name comes after plain.txt.
    EXPECT_EQ(RelativePaths(files)[2], "/été.txt");
    FileInfo info;
    EXPECT_TRUE(GetFileInfo(files[0]->GetFullPath(), info, true));
}

TEST(WalkLinux, TheRootFolderShowsAsASlash)
{
    CFileArray files;
    RecordingStatusBar bar;
    CDirFileDataTraverser walker(&files, wxT("no-such-name-anywhere.x"), CFileFilter(), false, nullptr,
                                 nullptr);
    walker.SetStatusBar(&bar);
    walker.Traverse(wxT("/"));
    ASSERT_FALSE(bar.texts.empty());
    // If the final separator were cut off here as for other starts, the text would end in an empty
    // path. The mask matches nothing and subfolders are off, so this stays a single listing of the
    // root.
    EXPECT_TRUE(bar.texts.back().EndsWith(wxT("\n/")));
    EXPECT_EQ(files.GetCount(), 0u);
}

// Folders read ahead on several threads: the lists, counts and progress texts of a walk on one
// thread, for masks that select, exclude and prune, a filter, archives and links.
TEST(WalkThreads, SeveralThreadsWalkAsOneDoes)
{
    Utf8Locale locale;
    WalkTestTree tree;
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 6; ++b) {
            const std::string folder =
                "d" + std::to_string(a) + (a % 3 ? "/Sub" : "/sub") + std::to_string(b);
            // Nine files a folder: three with .TXT in capitals, two with é in the name, two .bak
            // and two .zip. The sizes run from 1 to 50, so a minimum of 5 drops some files and
            // keeps others.
            for (int f = 0; f < 9; ++f) {
                const std::string name = f % 4 == 0   ? "File" + std::to_string(f) + ".TXT"
                                         : f % 4 == 1 ? "\xc3\xa9t\xc3\xa9" + std::to_string(f) + ".txt"
                                         : f % 4 == 2 ? "n" + std::to_string(f) + ".bak"
                                                      : "pack" + std::to_string(f) + ".zip";
                tree.File(folder + "/" + name, std::string(size_t(1 + (a * 7 + b * 3 + f) % 50), 'x'));
            }
            if (b == 2)
                tree.Symlink(folder + "/link.txt", tree.Path(folder + "/File0.TXT"));
            // From inside d0 this link leads back to a folder above it; from the other folders it
            // leads sideways to a folder that is walked anyway.
            if (b == 3)
                tree.Symlink(folder + "/dirlink", tree.Path("d0"));
        }
        tree.Folder("d" + std::to_string(a) + "/empty");
        tree.File("d" + std::to_string(a) + "/obj/skip.txt");
    }
    CFileFilter filter;
    filter.minSize = 5;
    for (const wxChar* masks : {wxT("*.*"), wxT("*.txt;~*/obj/*"), wxT("*.txt;*.bak;~/d1*/*;~*/sub2/*")}) {
        for (const CFileFilter& used : {CFileFilter(), filter}) {
            // Run 0 uses one thread and is the reference, run 1 uses eight. Everything a caller
            // can observe is copied out, since the walker and its lists end with each run.
            struct Result {
                std::vector<std::string> files, archives;
                std::vector<uint64_t> sizes;
                std::vector<wxString> pulses, status;
                uint64_t handed = 0, fileCount = 0, dirCount = 0, total = 0;
            } results[2];
            for (int run = 0; run < 2; ++run) {
                Result& r = results[run];
                CFileArray files, archives;
                RecordingDialog dialog;
                RecordingStatusBar bar;
                CDirFileDataTraverser walker(&files, masks, used, true, &dialog, nullptr);
                walker.SetStatusBar(&bar);
                walker.SetArchiveMasks(wxT("*.zip"), &archives);
                walker.SetReadThreads(run == 0 ? 1 : 8);
                r.handed = walker.Traverse(wxString::FromUTF8(tree.root));
                r.files = RelativePaths(files);
                r.archives = RelativePaths(archives);
                for (const CFileData* f : files)
                    r.sizes.push_back(f->size);
                r.pulses = dialog.messages;
                r.status = bar.texts;
                r.fileCount = walker.GetFileCount();
                r.dirCount = walker.GetDirCount();
                r.total = walker.GetTotalSize();
            }
            // Two empty results would also be equal, so the reference must have found a good
            // number of files first.
            EXPECT_GT(results[0].files.size(), 50u) << masks;
            EXPECT_EQ(results[1].files, results[0].files) << masks;
            EXPECT_EQ(results[1].archives, results[0].archives) << masks;
            EXPECT_EQ(results[1].sizes, results[0].sizes) << masks;
            // The texts contain running counts and paths, so equal sequences show that files and
            // folders are reported in the same order and at the same points however the threads
            // finish.
            EXPECT_EQ(results[1].pulses, results[0].pulses) << masks;
            EXPECT_EQ(results[1].status, results[0].status) << masks;
            EXPECT_EQ(results[1].handed, results[0].handed) << masks;
            EXPECT_EQ(results[1].fileCount, results[0].fileCount) << masks;
            EXPECT_EQ(results[1].dirCount, results[0].dirCount) << masks;
            EXPECT_EQ(results[1].total, results[0].total) << masks;
        }
    }
}

// Every reading of an entry's information fails, wherever it is asked.
std::atomic<int> g_failedStats{0};
int FailEveryStat(FileStep step)
{
    if (step != FileStep::Stat)
        return 0;
    ++g_failedStats;
    return EIO;
}

// The folders read ahead list an entry whose information cannot be read as a walk on one thread
// does: a record with infoError, whatever the filter, never taken for a fresh one. Injected
// through the failure seam, which the threads that read ahead ask too, and for real: a folder that
// can be listed but not searched.
TEST(WalkThreads, AnEntryWhoseInformationCannotBeReadIsListedOnEveryThread)
{
    WalkTestTree tree;
    for (int a = 0; a < 6; ++a) {
        tree.File("d" + std::to_string(a) + "/f.txt", "12345");
        tree.File("d" + std::to_string(a) + "/sub/g.txt", "12345");
        tree.Symlink("d" + std::to_string(a) + "/link.txt", tree.Path("d0/f.txt"));
    }
    // blind sorts before d0, which is why its file is put at the front of the expected list
    // further down.
    tree.File("blind/h.txt", "12345");
    const bool searchable = geteuid() == 0; // root searches every folder
    // Read permission without search permission: the names can be listed, but asking about h.txt
    // fails with EACCES. Root is not held back by this, so the checks below treat it apart.
    ASSERT_EQ(chmod(tree.Path("blind").c_str(), 0444), 0);
    CFileFilter filter;
    filter.minSize = 4;
    for (const bool injected : {true, false}) {
        SCOPED_TRACE(injected ? "injected" : "a folder that cannot be searched");
        std::vector<std::string> expected;
        for (int a = 0; a < 6; ++a) {
            if (!injected)
                continue;
            const std::string folder = "/d" + std::to_string(a);
            expected.insert(expected.end(), {folder + "/f.txt", folder + "/link.txt", folder + "/sub/g.txt"});
        }
        expected.insert(expected.begin(), "/blind/h.txt");
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            CFileArray files;
            // In the real case the mask is narrowed to h.txt, so the files that can be read
            // normally do not get into the list.
            CDirFileDataTraverser walker(&files, injected ? wxT("*.txt") : wxT("h.txt"), filter, true,
                                         nullptr, nullptr);
            walker.SetReadThreads(threads);
            g_failedStats = 0;
            if (injected)
                SetFileStepHook(&FailEveryStat);
            walker.Traverse(wxString::FromUTF8(tree.root));
            SetFileStepHook(nullptr);
            EXPECT_EQ(RelativePaths(files), expected);
            for (const CFileData* file : files) {
                if (!injected && searchable)
                    continue;
                EXPECT_EQ(file->infoError, injected ? EIO : EACCES) << file->path;
                EXPECT_FALSE(FileInfoIsFresh(*file, 0)) << file->path;
            }
            if (injected) {
                // Six folders with three entries each and blind/h.txt make 19. An equal count
                // shows that an entry whose reading failed ahead is not asked a second time when
                // its record is made.
                EXPECT_EQ(g_failedStats.load(), int(expected.size()));
            }
            // Records without information add no size. As root the real case succeeds, and the 5
            // bytes of h.txt are the total.
            EXPECT_EQ(walker.GetTotalSize(), !injected && searchable ? 5u : 0u);
        }
    }
    chmod(tree.Path("blind").c_str(), 0755);
}

// A start folder that cannot be opened is named for the caller whatever the threads.
TEST(WalkThreads, AStartFolderThatCannotBeOpenedIsNamedOnEveryThreadCount)
{
    WalkTestTree tree;
    tree.File("here/a/b.txt");
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        CFileArray files;
        CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, nullptr, nullptr);
        walker.SetReadThreads(threads);
        walker.Traverse(wxString::FromUTF8(tree.Path("missing")));
        walker.Traverse(wxString::FromUTF8(tree.Path("here")));
        ASSERT_EQ(walker.GetUnwalkedFolders().size(), 1u);
        EXPECT_EQ(walker.GetUnwalkedFolders()[0].path.utf8_string(), tree.Path("missing"));
        EXPECT_EQ(walker.GetUnwalkedFolders()[0].error, ENOENT);
        EXPECT_EQ(RelativePaths(files), (std::vector<std::string>{"/a/b.txt"}));
    }
}

// A cancel while folders are read ahead keeps what was found up to it, as on one thread.
TEST(WalkThreads, ACancelKeepsWhatOneThreadKeeps)
{
    WalkTestTree tree;
    // 600 files in 30 folders. The folders alone would give 30 reports, so a cancel at the seventh
    // comes while much of the tree is still ahead.
    for (int a = 0; a < 30; ++a)
        for (int f = 0; f < 20; ++f)
            tree.File("d" + std::to_string(a) + "/f" + std::to_string(f) + ".txt");
    std::vector<std::string> found[2];
    for (int run = 0; run < 2; ++run) {
        CFileArray files;
        std::atomic<bool> cancel{false};
        // The refusal comes at the same report in both runs, so folders that threads have already
        // read beyond that point must not add their files to the list.
        RecordingDialog dialog(7);
        CDirFileDataTraverser walker(&files, wxT("*.txt"), CFileFilter(), true, &dialog, &cancel);
        walker.SetReadThreads(run == 0 ? 1 : 8);
        walker.Traverse(wxString::FromUTF8(tree.root));
        EXPECT_TRUE(cancel.load());
        found[run] = RelativePaths(files);
    }
    // Guards the comparison below, which two empty lists would pass as well.
    EXPECT_FALSE(found[0].empty());
    EXPECT_EQ(found[1], found[0]);
}

} // namespace
