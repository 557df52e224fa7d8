// The file list of a run built from path and mask texts over real temporary folders: the walk
// order of several folders, archives and their members, the reuse of an earlier list and when it
// must not happen, and cancelling. No window is opened: the window's part is played by a recorder.
#include "app/FileListBuilder.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/WalkProgress.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"
#include "support/GuiTestSupport.h"

namespace {

// A temporary folder that goes away with everything in it.
class Folder {
public:
    Folder() : root(qmtest::MakeTempFolder("filelist")) { EXPECT_FALSE(root.empty()); }
    ~Folder()
    {
        if (!root.empty())
            std::system(("rm -rf '" + Bytes(root) + "'").c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    wxString Path(const wxString& relative) const { return root + "/" + relative; }
    void File(const wxString& relative, const std::string& content = "x") const
    {
        const wxString path = Path(relative);
        for (size_t pos = relative.find('/'); pos != wxString::npos; pos = relative.find('/', pos + 1))
            mkdir(Bytes(Path(relative.substr(0, pos))).c_str(), 0755);
        std::ofstream out(Bytes(path), std::ios::binary | std::ios::trunc);
        out << content;
    }
    // Runs a shell command (zip, tar) inside a subfolder of this folder.
    void Run(const wxString& inside, const std::string& command) const
    {
        const std::string line = "cd '" + Bytes(Path(inside)) + "' && " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    static std::string Bytes(const wxString& s) { return s.ToStdString(wxConvUTF8); }

    wxString root;
};

class RecordingDialog : public CWalkProgressDialog {
public:
    RecordingDialog(int cancelAtPulse, int& alive) : cancelAt(cancelAtPulse), live(alive) { ++live; }
    ~RecordingDialog() override { --live; }
    bool Pulse(const wxString&) override { return ++pulses != cancelAt; }

    int cancelAt;
    int pulses = 0;
    int& live;
};

// Plays the window: counts the walks it is asked to show, keeps the status texts, and can stop
// the walk from its dialog or, like the Stop command, from inside an event yield.
class RecordingWindow : public IFileListWalkWindow, public CWalkStatusBar, public CWalkEventYield {
public:
    std::unique_ptr<CWalkProgressDialog> OpenWalkProgress() override
    {
        ++walks;
        if (!withDialog)
            return nullptr;
        return std::make_unique<RecordingDialog>(dialogCancelAt, dialogsAlive);
    }
    CWalkStatusBar* GetWalkStatusBar() override { return this; }
    CWalkEventYield* GetWalkEventYield() override { return this; }
    void SetStatusText(const wxString& text) override { texts.push_back(text); }
    void YieldForEvents() override
    {
        if (++yields == stopAtYield && stopFlag)
            stopFlag->store(true);
    }

    // The folder each status text names (its last line), with repeats in a row dropped.
    std::vector<wxString> FoldersShown() const
    {
        std::vector<wxString> out;
        for (const wxString& text : texts) {
            const wxString folder = text.AfterLast('\n');
            if (out.empty() || out.back() != folder)
                out.push_back(folder);
        }
        return out;
    }

    int walks = 0;
    bool withDialog = false;
    int dialogCancelAt = -1;
    int dialogsAlive = 0;
    std::vector<wxString> texts;
    int yields = 0;
    int stopAtYield = -1;
    std::atomic<bool>* stopFlag = nullptr;
};

// The window's side of the builder: its file list, size total, reporter and stop flag.
class FileListBuilderTest : public ::testing::Test {
protected:
    FileListBuilderTest()
    {
        options.extractionFolder = qmtest::MakeTempFolder("unzip");
        reporter.SetOptions(&options);
    }

    bool Build(const CFileListInfo& request, bool useCache = true)
    {
        return builder.Build(request, useCache, &stop, &window);
    }

    CFileListInfo Request(const wxString& path, const wxString& mask, int sortKey = -1,
                          bool subfolders = true, bool archives = false) const
    {
        CFileListInfo request;
        request.Set(path, mask, subfolders, archives, CFileFilter(), sortKey, true);
        return request;
    }

    // The listed files as paths below root; archive members as "archive | member".
    std::vector<wxString> Listed(const wxString& root) const
    {
        std::vector<wxString> out;
        for (size_t i = 0; i < files.GetCount(); ++i) {
            wxString name = files[i]->GetDisplayName();
            name.StartsWith(root + "/", &name);
            out.push_back(name);
        }
        return out;
    }

    qmtest::ScopedTestConfig settings; // the archive masks are read from the settings
    CSearchOptions options;
    CRunReporter reporter;
    CFileArray files;
    uint64_t totalSize = 0;
    std::atomic<bool> stop{false};
    RecordingWindow window;
    CFileListBuilder builder{files, totalSize, reporter};
};

using Names = std::vector<wxString>;

} // namespace

TEST_F(FileListBuilderTest, FoldersOfThePathWalkedInTheirOrder)
{
    Folder tree;
    tree.File("a/z1.txt", "12");
    tree.File("a/m2.txt", "1");
    tree.File("b/a1.txt", "123");
    tree.File("b/n2.txt");
    const wxString a = tree.Path("a"), b = tree.Path("b");

    ASSERT_TRUE(Build(Request(a + ";;" + b + ";", "*.txt"), false));
    EXPECT_EQ(Listed(tree.root), (Names{"a/m2.txt", "a/z1.txt", "b/a1.txt", "b/n2.txt"}));
    EXPECT_EQ(window.FoldersShown(), (Names{a, b}));
    EXPECT_EQ(totalSize, 7u);
    EXPECT_EQ(builder.GetWalkKey().path, a + ";;" + b + ";");

    // Sorted, the files of all folders are sorted together.
    ASSERT_TRUE(Build(Request(b + ";" + a, "*.txt", 0), false));
    EXPECT_EQ(Listed(tree.root), (Names{"b/a1.txt", "a/m2.txt", "b/n2.txt", "a/z1.txt"}));

    // A path with nothing but separators lists nothing and walks nowhere, not even the working folder.
    window.texts.clear();
    ASSERT_TRUE(Build(Request(";;", "*.txt"), false));
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_TRUE(window.texts.empty());
}

TEST_F(FileListBuilderTest, RootStaysRoot)
{
    // Only the root's own entries are read, and no name there matches.
    ASSERT_TRUE(Build(Request("/", "qm-no-such-name-*.none", -1, false)));
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_EQ(window.FoldersShown(), (Names{"/"}));
    EXPECT_EQ(builder.GetWalkKey().path, "/");
}

TEST_F(FileListBuilderTest, ArchivesOffAndOn)
{
    Folder tree;
    tree.File("d/z.txt", "zzz");
    tree.File("d/b.txt", "bbbbb");
    tree.File("src/a.txt", "aa");
    tree.File("src/c.txt", "ccc");
    tree.File("src/note.md", "note");
    tree.File("src/0.txt", "0000");
    tree.Run("src", "zip -q -X ../d/pack.zip a.txt c.txt note.md");
    tree.Run("src", "tar -cf ../d/bundle.tar 0.txt");
    const wxString d = tree.Path("d");

    // Off: archives are files like any other, opened by nobody.
    ASSERT_TRUE(Build(Request(d, "*", 0)));
    EXPECT_EQ(Listed(tree.root), (Names{"d/b.txt", "d/bundle.tar", "d/pack.zip", "d/z.txt"}));
    EXPECT_EQ(reporter.GetArchives().GetCount(), 0u);
    ASSERT_TRUE(Build(Request(d, "*.txt", 0)));
    EXPECT_EQ(Listed(tree.root), (Names{"d/b.txt", "d/z.txt"}));
    EXPECT_EQ(totalSize, 8u);

    // On: every member follows the sorted files, archive by archive, though "0.txt" and "a.txt"
    // sort before them by name.
    ASSERT_TRUE(Build(Request(d, "*.txt", 0, true, true)));
    EXPECT_EQ(Listed(tree.root), (Names{"d/b.txt", "d/z.txt", "d/bundle.tar | 0.txt", "d/pack.zip | a.txt",
                                        "d/pack.zip | c.txt"}));
    EXPECT_EQ(reporter.GetArchives().GetCount(), 2u);
    EXPECT_EQ(totalSize, 8u + 4u + 2u + 3u);

    // Off again: the archives of the last walk are forgotten.
    ASSERT_TRUE(Build(Request(d, "*.txt", 0)));
    EXPECT_EQ(Listed(tree.root), (Names{"d/b.txt", "d/z.txt"}));
    EXPECT_EQ(reporter.GetArchives().GetCount(), 0u);
}

namespace {

using Change = std::function<void(CFileListInfo&)>;

struct KeyCase {
    const char* what;
    // Each applied to the same plain request: first to the walk that builds the list, second to
    // the request that follows.
    Change first;
    Change second;
    bool walks;
};

wxDateTime Day(int day)
{
    return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Mar, 2024);
}

void Nothing(CFileListInfo&) {}

} // namespace

TEST_F(FileListBuilderTest, ReuseOnlyForTheSameFileSet)
{
    Folder tree;
    tree.File("Data/one.txt");
    const wxString path = tree.Path("Data");

    // clang-format off
    const KeyCase cases[] = {
        {"the same request", Nothing, Nothing, false},
        {"mask case", Nothing, [](CFileListInfo& r) { r.mask = "*.TXT"; }, true},
        {"path case", Nothing, [](CFileListInfo& r) { r.path.Replace("Data", "data"); }, true},
        {"another path", Nothing, [](CFileListInfo& r) { r.path += ";" + r.path; }, true},
        {"archives", Nothing, [](CFileListInfo& r) { r.searchArchives = true; }, true},
        {"subfolders", Nothing, [](CFileListInfo& r) { r.searchSubfolders = false; }, true},
        {"sort field", Nothing, [](CFileListInfo& r) { r.sortKey = 3; }, true},
        {"sort direction", Nothing, [](CFileListInfo& r) { r.sortAscending = false; }, true},
        {"minimum size", Nothing, [](CFileListInfo& r) { r.filter.minSize = 1; }, true},
        {"maximum size", Nothing, [](CFileListInfo& r) { r.filter.maxSize = 100; }, true},
        {"reverse filters", Nothing, [](CFileListInfo& r) { r.filter.reverse = 1; }, true},
        {"tested attributes", Nothing, [](CFileListInfo& r) { r.filter.skipBits = 1; }, true},
        {"ignored attributes", Nothing, [](CFileListInfo& r) { r.filter.ignoreBits = 54; }, true},
        {"after date set", Nothing, [](CFileListInfo& r) { r.filter.afterDate = Day(1); }, true},
        {"after date unset", [](CFileListInfo& r) { r.filter.afterDate = Day(1); }, Nothing, true},
        {"before date set", Nothing, [](CFileListInfo& r) { r.filter.beforeDate = Day(2); }, true},
        {"before date unset", [](CFileListInfo& r) { r.filter.beforeDate = Day(2); }, Nothing, true},
        {"before date moved", [](CFileListInfo& r) { r.filter.beforeDate = Day(2); },
                              [](CFileListInfo& r) { r.filter.beforeDate = Day(3); }, true},
        {"the same dates made anew", [](CFileListInfo& r) { r.filter.afterDate = Day(1); r.filter.beforeDate = Day(2); },
                                     [](CFileListInfo& r) { r.filter.afterDate = Day(1); r.filter.beforeDate = Day(2); }, false},
        {"the same sizes and attributes", [](CFileListInfo& r) { r.filter.maxSize = 9; r.filter.skipBits = 2; },
                                          [](CFileListInfo& r) { r.filter.maxSize = 9; r.filter.skipBits = 2; }, false},
        {"the file set's ignored mark is no part of it", Nothing, [](CFileListInfo& r) { r.ignored = true; }, false},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        CFileArray caseFiles;
        uint64_t caseTotal = 0;
        CFileListBuilder caseBuilder(caseFiles, caseTotal, reporter);
        RecordingWindow caseWindow;
        CFileListInfo first = Request(path, "*.txt", 0);
        c.first(first);
        CFileListInfo second = Request(path, "*.txt", 0);
        c.second(second);
        ASSERT_TRUE(caseBuilder.Build(first, true, &stop, &caseWindow)) << c.what;
        ASSERT_TRUE(caseBuilder.Build(second, true, &stop, &caseWindow)) << c.what;
        EXPECT_EQ(caseWindow.walks, c.walks ? 2 : 1) << c.what;
        EXPECT_EQ(IsSameFileSet(first, second), !c.walks) << c.what;
    }
}

TEST_F(FileListBuilderTest, ReusedListIsTheOneWalked)
{
    Folder tree;
    tree.File("d/one.txt", "1");
    tree.File("d/pack/a.txt", "aa");
    tree.Run("d/pack", "zip -q ../pack.zip a.txt");
    const CFileListInfo request = Request(tree.Path("d"), "*.txt", 0, false, true);
    ASSERT_TRUE(Build(request));
    const Names walked = Listed(tree.root);
    const uint64_t walkedTotal = totalSize;
    ASSERT_EQ(walked, (Names{"d/one.txt", "d/pack.zip | a.txt"}));

    // A file added since is not seen: nothing was walked, no dialog and no status text shown.
    tree.File("d/two.txt");
    window.texts.clear();
    ASSERT_TRUE(Build(request));
    EXPECT_EQ(window.walks, 1);
    EXPECT_TRUE(window.texts.empty());
    EXPECT_EQ(Listed(tree.root), walked);
    EXPECT_EQ(totalSize, walkedTotal);
    EXPECT_EQ(reporter.GetArchives().GetCount(), 1u);

    // Without caching, and after the window put another list in place, the folders are walked.
    ASSERT_TRUE(Build(request, false));
    EXPECT_EQ(window.walks, 2);
    EXPECT_EQ(files.GetCount(), 3u);
    builder.SetFileListStale(true);
    ASSERT_TRUE(Build(request));
    EXPECT_EQ(window.walks, 3);
    EXPECT_FALSE(builder.IsFileListStale());
    ASSERT_TRUE(Build(request));
    EXPECT_EQ(window.walks, 3);
}

TEST_F(FileListBuilderTest, KeyFollowsWalksMadeWithoutCaching)
{
    Folder tree;
    tree.File("a/x.txt");
    tree.File("b/y.txt");
    const CFileListInfo a = Request(tree.Path("a"), "*.txt");
    const CFileListInfo b = Request(tree.Path("b"), "*.txt");

    ASSERT_TRUE(Build(a, true));
    ASSERT_TRUE(Build(b, false));
    // Caching back on: the list is b's, so a request for a must walk.
    ASSERT_TRUE(Build(a, true));
    EXPECT_EQ(window.walks, 3);
    EXPECT_EQ(Listed(tree.root), (Names{"a/x.txt"}));
}

TEST_F(FileListBuilderTest, ChangedArchiveMasksWalkAgain)
{
    Folder tree;
    tree.File("d/src/a.txt", "aa");
    tree.Run("d/src", "zip -q ../pack.odt a.txt");
    const CFileListInfo request = Request(tree.Path("d"), "*.txt", 0, false, true);

    ASSERT_TRUE(Build(request));
    EXPECT_EQ(Listed(tree.root), (Names{}));
    // The options now call ".odt" an archive; the same request must look into it.
    settings.Config().Write("ZIP Masks", "*.zip;*.odt");
    ASSERT_TRUE(Build(request));
    EXPECT_EQ(window.walks, 2);
    EXPECT_EQ(Listed(tree.root), (Names{"d/pack.odt | a.txt"}));
    ASSERT_TRUE(Build(request));
    EXPECT_EQ(window.walks, 2);

    // With archives off the archive masks shape nothing.
    const CFileListInfo plain = Request(tree.Path("d"), "*.txt", 0, false, false);
    ASSERT_TRUE(Build(plain));
    settings.Config().Write("ZIP Masks", "*.zip");
    ASSERT_TRUE(Build(plain));
    EXPECT_EQ(window.walks, 3);
}

TEST_F(FileListBuilderTest, CancelledWalkReturnsFalseAndIsNeverReused)
{
    Folder tree;
    for (int i = 0; i < 120; ++i)
        tree.File(wxString::Format("d/f%03d.txt", i));
    const CFileListInfo request = Request(tree.Path("d"), "*.txt");

    // The walk asks the window at its first file and every fiftieth after it.
    const struct {
        const char* what;
        bool dialog;
        bool callerFlag;
    } cases[] = {
        {"Stop while events run", false, true},
        {"Cancel in the dialog", true, true},
        {"Cancel in the dialog, no flag of the caller", true, false},
    };
    for (const auto& c : cases) {
        CFileArray caseFiles;
        uint64_t caseTotal = 0;
        CFileListBuilder caseBuilder(caseFiles, caseTotal, reporter);
        RecordingWindow caseWindow;
        caseWindow.withDialog = c.dialog;
        caseWindow.dialogCancelAt = 2;
        caseWindow.stopAtYield = 2;
        caseWindow.stopFlag = &stop;
        std::atomic<bool>* flag = c.callerFlag ? &stop : nullptr;

        EXPECT_FALSE(caseBuilder.Build(request, true, flag, &caseWindow)) << c.what;
        EXPECT_TRUE(caseBuilder.IsFileListStale()) << c.what;
        EXPECT_GT(caseFiles.GetCount(), 0u) << c.what;
        EXPECT_LT(caseFiles.GetCount(), 120u) << c.what;
        EXPECT_EQ(caseWindow.dialogsAlive, 0) << c.what;

        // The next start walks again, although the flag was left set by the Stop.
        caseWindow.stopAtYield = -1;
        caseWindow.dialogCancelAt = -1;
        EXPECT_TRUE(caseBuilder.Build(request, true, flag, &caseWindow)) << c.what;
        EXPECT_EQ(caseWindow.walks, 2) << c.what;
        EXPECT_EQ(caseFiles.GetCount(), 120u) << c.what;
        EXPECT_FALSE(caseBuilder.IsFileListStale()) << c.what;
        EXPECT_EQ(caseWindow.dialogsAlive, 0) << c.what;
        stop = false;
    }
}

TEST_F(FileListBuilderTest, WorksWithoutAWindow)
{
    Folder tree;
    tree.File("d/one.txt", "12345");
    ASSERT_TRUE(builder.Build(Request(tree.Path("d"), "*"), true, nullptr, nullptr));
    EXPECT_EQ(Listed(tree.root), (Names{"d/one.txt"}));
    EXPECT_EQ(totalSize, 5u);
}
