// The main window as a start leaves it: the first start's fields, the programs it finds for viewing,
// the block texts it brings back, and the job a command line gives it, queued to run once the window
// is up.
#include <sys/stat.h>

#include <memory>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "FrameTestSupport.h"
#include "app/CommandLine.h"
#include "app/StartContext.h"
#include "app/StartDefaults.h"
#include "run/ScriptFile.h"

using namespace frametest;
using namespace qmtest;

namespace {

// A frame built from a command line, with the run it queues caught before it starts.
struct StartedFrame {
    explicit StartedFrame(const std::vector<wxString>& arguments)
    {
        wxArrayString argv;
        argv.push_back("Quillmark64");
        for (const wxString& argument : arguments)
            argv.push_back(argument);
        const CommandLineParse parsed = ParseCommandLine(argv, args, false);
        EXPECT_EQ(parsed, arguments.empty() ? CommandLineParse::None : CommandLineParse::Ok);
        saved = GetStartContext();
        GetStartContext().commandLine = parsed == CommandLineParse::Ok ? &args : nullptr;
        frame = new jxFrame(nullptr);
        GetStartContext() = saved;
        for (int id : {int(ID_SEARCH), int(ID_REPLACE)})
            frame->Bind(
                wxEVT_MENU,
                [this, id](wxCommandEvent& event) {
                    queued.push_back({id, event.GetEventObject()});
                },
                id);
        frame->Show();
        PumpFor(30);
    }
    ~StartedFrame() { DestroyFrame(frame); }

    CCommandLine args;
    CStartContext saved;
    jxFrame* frame = nullptr;
    std::vector<std::pair<int, wxObject*>> queued;
};

void StoreFlags(ScopedTestConfig& config, bool value)
{
    CStringPair pair;
    pair.wholeWord = pair.regularExpression = pair.ignoreWhitespace = value;
    // The opposite of the others, so that a test tells a kept flag from a set one.
    pair.caseSensitive = !value;
    pair.TransferConfig(&config.Config(), true);
    CSearchOptions options;
    options.searchSubfolders = value;
    options.promptMode = 0;
    options.TransferConfig(&config.Config(), true);
    config.Config().Write("Quiet Mode", value);
}

} // namespace

TEST(JxFrameStart, AFirstStartShowsWhatGoesWhere)
{
    ScopedTestConfig config;
    StartedFrame started({});
    jxFrame* frame = started.frame;
    EXPECT_EQ(frame->m_searchField->GetValue(), "Search");
    EXPECT_EQ(frame->m_maskField->GetValue(), "*.txt;*.hlp");
    // The user's home folder: the program's own folder holds nothing to search.
    EXPECT_EQ(frame->m_pathField->GetValue(), FirstStartFolder());
    EXPECT_TRUE(wxFileName::DirName(frame->m_pathField->GetValue()) == wxFileName::DirName(wxGetHomeDir()));
    EXPECT_FALSE(frame->m_pathField->GetValue().EndsWith("/"));
    EXPECT_EQ(frame->m_replaceField->GetValue(), "");
    EXPECT_TRUE(started.queued.empty());

    // 400 x 400 dialog units, or most of a smaller screen, in the middle of it.
    const wxSize units = frame->ConvertDialogToPixels(wxSize(400, 400));
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = frame->GetSize();
    EXPECT_EQ(size.x, std::min(units.x, area.width * 9 / 10));
    EXPECT_EQ(size.y, std::min(units.y, area.height * 9 / 10));
    const wxPoint centre = frame->GetRect().GetPosition() + wxSize(size.x / 2, size.y / 2);
    EXPECT_NEAR(centre.x, area.x + area.width / 2, 2);
    EXPECT_NEAR(centre.y, area.y + area.height / 2, 2);

    EXPECT_EQ(frame->m_favoritesFolder, wxGetHomeDir() + "/Quillmark/Favorites");
    EXPECT_EQ(frame->m_defaultViewer, DefaultViewerCommand());
    EXPECT_EQ(frame->m_binaryEditor, BinaryEditorCommand(""));
}

TEST(JxFrameStart, StoredProgramsAndBlockTexts)
{
    ScopedTestConfig config;
    config.Config().Write("Binary Editor", "/opt/gone/hexed \"%path%\"");
    config.Config().Write("Default Viewer", "/usr/bin/true");
    config.Config().Write("Binary Search", "one&#13;&#10;two");
    config.Config().Write("Binary Replace", "a&#10;b");
    {
        StartedFrame started({});
        EXPECT_EQ(started.frame->m_binaryEditor, "/opt/gone/hexed \"%path%\"")
            << "a path the user chose stays";
        EXPECT_EQ(started.frame->m_defaultViewer, "/usr/bin/true");
        EXPECT_EQ(started.frame->m_ownPair.searchText, "one\r\ntwo");
        EXPECT_EQ(started.frame->m_ownPair.replaceText, "a\nb");
    }
    // A bare name is looked for again at each start: the hex editor installed now.
    Folder bin;
    bin.File("okteta", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(Folder::Bytes(bin.Path("okteta")).c_str(), 0755), 0);
    wxString path;
    ASSERT_TRUE(wxGetEnv("PATH", &path));
    wxSetEnv("PATH", bin.root);
    config.Config().Write("Binary Editor", "hexed");
    {
        StartedFrame started({});
        EXPECT_EQ(started.frame->m_binaryEditor, "\"" + bin.Path("okteta") + "\" \"%path%\"");
    }
    wxSetEnv("PATH", path);
}

TEST(JxFrameStart, TheCommandLineStatesTheWholeJob)
{
    Folder folder;
    folder.File("a.txt", "x\n");
    ScopedTestConfig config;

    struct Case {
        std::vector<wxString> arguments;
        int queued;       // 0: nothing
        bool flagsStored; // the stored switches stay
        wxString search, replace;
        int promptMode;
    };
    const wxString dir = folder.root;
    const Case cases[] = {
        // Without -i the search is case-sensitive; absent letters clear what was stored.
        {{"-s", "x", "-p", dir}, ID_SEARCH, false, "x", "", 0},
        {{"-i", "-d", "-n", "-s", "a", "-r", "b", "-p", dir}, ID_REPLACE, false, "a", "b", 2},
        // The file manager's form: only path and mask, whatever else comes with it.
        {{"-d", "-bb", "-p", dir}, 0, true, "", "", 0},
        {{"-b", "abc", "-s", "q", "-p", dir}, 0, true, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        StoreFlags(config, true);
        StartedFrame started(c.arguments);
        jxFrame* frame = started.frame;
        ASSERT_EQ(started.queued.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(started.queued[0].first, c.queued);
            EXPECT_EQ(started.queued[0].second, frame);
        }
        const bool insensitive = c.arguments[0] == "-i";
        EXPECT_EQ(frame->m_ownPair.caseSensitive, c.flagsStored ? false : !insensitive);
        EXPECT_EQ(frame->m_options.searchSubfolders, c.flagsStored || insensitive);
        EXPECT_EQ(frame->m_ownPair.wholeWord, c.flagsStored);
        EXPECT_EQ(frame->m_ownPair.regularExpression, c.flagsStored);
        EXPECT_EQ(frame->m_ownPair.ignoreWhitespace, c.flagsStored);
        EXPECT_EQ(frame->m_quietMode, c.flagsStored);
        EXPECT_EQ(frame->m_options.promptMode, c.promptMode);
        EXPECT_EQ(frame->m_pathField->GetValue(), dir + "/");
        EXPECT_EQ(frame->m_maskField->GetValue(), "*");
        if (!c.search.empty()) {
            EXPECT_EQ(frame->m_searchField->GetValue(), c.search);
        }
        if (!c.replace.empty()) {
            EXPECT_EQ(frame->m_replaceField->GetValue(), c.replace);
        }
    }
}

TEST(JxFrameStart, BackupFolderOutputFileAndThePairList)
{
    Folder folder;
    ScopedTestConfig config;
    CStringPairArray saved;
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = "from the list";
    saved.push_back(std::move(pair));
    ASSERT_TRUE(SaveStringPairList(saved));
    {
        StartedFrame started({"-b", folder.Path("bak"), "-o", folder.Path("out.txt"), "-s", "a"});
        EXPECT_EQ(started.frame->m_options.backupFolder, folder.Path("bak"));
        EXPECT_EQ(started.frame->m_options.outputFile, folder.Path("out.txt"));
        ASSERT_EQ(started.queued.size(), 1u);
        EXPECT_EQ(started.queued[0].first, ID_SEARCH);
        EXPECT_TRUE(started.frame->m_pairList.empty()) << "a command line brings its own job";
    }
    StartedFrame started({});
    ASSERT_EQ(started.frame->m_pairList.size(), 1u);
    EXPECT_EQ(started.frame->m_pairList[0]->searchText, "from the list");
}
