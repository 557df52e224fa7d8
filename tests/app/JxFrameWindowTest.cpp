// The window's own commands: Enter and Esc, closing during a run, the folder chooser's path, dropped
// files and folders, and About.
#include <wx/uiaction.h>

#include "FrameTestSupport.h"
#include "app/AboutBox.h"
#include "app/StartConfig.h"

using namespace frametest;
using namespace qmtest;

namespace {

// Drives a whole jxFrame by sending it key, drop, menu and button events, then reads its fields
// and flags. The fixture prepares a folder and a frame whose job searches that folder for
// "needle", and the helpers hand synthetic events straight to the frame's event handler. Dialogs
// are answered by a ModalAnswerer, which has to exist before the command that opens them is sent.
// A test that lets the window close itself sets frame to nullptr, because TearDown destroys
// whatever it still points to.
wxKeyEvent Key(int code)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    return key;
}

// Sends a key through the window's key hook, as the toolkit does before any control sees it; true
// when the hook passed it on.
bool Hook(jxFrame* frame, int code)
{
    wxKeyEvent key = Key(code);
    key.SetEventObject(frame);
    // Skip starts cleared, so a true result means that a handler called Skip() itself.
    key.Skip(false);
    frame->GetEventHandler()->ProcessEvent(key);
    return key.GetSkipped();
}

void Drop(jxFrame* frame, const std::vector<wxString>& paths)
{
    // Has to come from new[]: the event takes the array over and deletes it in its destructor.
    auto* files = new wxString[paths.size()];
    for (size_t i = 0; i < paths.size(); ++i)
        files[i] = paths[i];
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(paths.size()), files);
    frame->GetEventHandler()->ProcessEvent(event);
}

class JxFrameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.ManyHits(20, 20);
        frame = MakeFrame();
        SetJob(frame, "needle", folder.root);
    }
    void TearDown() override { DestroyFrame(frame); }

    // Declared first, so it exists before SetUp makes the frame and can still be read after the
    // window has gone.
    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameWindow, EnterSearchesFromAnyFieldAndEscStopsOrCloses)
{
    int searches = 0;
    // A handler bound later runs first and does not call Skip(), so the command is counted here
    // and no real search starts.
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++searches; }, ID_SEARCH);
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ADD_FAILURE() << "Enter never replaces"; }, ID_REPLACE);
    // The replace field is the one where Enter might be taken for Replace.
    frame->m_replaceField->SetFocus();
    for (int key : {int(WXK_RETURN), int(WXK_NUMPAD_ENTER)})
        EXPECT_FALSE(Hook(frame, key));
    // Awaited instead of read at once, since the hook may queue the command.
    EXPECT_TRUE(Pump([&] { return searches == 2; }));

    // A menu that is open takes every key.
    wxMenuEvent open(wxEVT_MENU_OPEN);
    // The frame learns that a menu is open from these events alone, so no real menu has to pop up.
    frame->GetEventHandler()->ProcessEvent(open);
    EXPECT_TRUE(Hook(frame, WXK_RETURN));
    EXPECT_TRUE(Hook(frame, WXK_ESCAPE));
    wxMenuEvent close(wxEVT_MENU_CLOSE);
    frame->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(Hook(frame, 'a')) << "other keys go to the fields";
}

TEST_F(JxFrameWindow, EscStopsARunAndClosesAnIdleWindowOnlyWhenSetTo)
{
    // The run is held so that it is still active when Esc arrives.
    ASSERT_TRUE(StartHeldSearch(frame));
    EXPECT_FALSE(Hook(frame, WXK_ESCAPE));
    EXPECT_TRUE(frame->IsStopRequested());
    EXPECT_TRUE(frame->IsShown()) << "a run is stopped, the window stays";
    // The run must be over before the next part, or Esc would stop it again instead of meeting an
    // idle window.
    ASSERT_TRUE(ReleaseHeldRun(frame));

    frame->m_escapeCloses = false;
    EXPECT_FALSE(Hook(frame, WXK_ESCAPE));
    // Gives a queued close the time to act; without it the check below would pass too early.
    PumpFor(50);
    EXPECT_TRUE(frame->IsShown());

    frame->m_escapeCloses = true;
    // The weak reference turns null when the window is destroyed, which the raw pointer could not
    // show.
    wxWeakRef<jxFrame> ref(frame);
    EXPECT_FALSE(Hook(frame, WXK_ESCAPE));
    EXPECT_TRUE(Pump([&] { return !ref; }));
    frame = nullptr;
}

TEST_F(JxFrameWindow, ClosingDuringASearchWaitsThenSavesTheHistoriesAndStartsNothingMeanwhile)
{
    ASSERT_TRUE(StartHeldSearch(frame));
    wxWeakRef<jxFrame> ref(frame);
    // False means the close was vetoed: the window stays until its run has ended.
    EXPECT_FALSE(frame->Close());
    EXPECT_TRUE(frame->IsStopRequested());
    // A second close and a Search that come meanwhile change nothing.
    EXPECT_FALSE(frame->Close());
    SendCommand(frame, ID_SEARCH);
    EXPECT_TRUE(frame->IsWorkerRunActive()) << "still the same run";
    // A worker waits while the window holds too many rows, so the limit is raised and the held
    // events let go; then the run can reach its end.
    frame->GetRowBatcher().SetCapacity(CRowBatcher::kDefaultCapacity);
    frame->HoldRunEvents(false);
    EXPECT_TRUE(Pump([&] { return !ref; }, 20000)) << "the window goes once the run has ended";
    frame = nullptr;
    // Read after the window has gone, so the value must have been saved on the delayed way out,
    // not at the first Close().
    EXPECT_EQ(config.Config().Read("Search_Current", wxString()), "needle");
}

TEST(JxFrameWindowPath, TheFolderChooserReplacesTheLastFolder)
{
    // Only the part after the last ";" is replaced. "/home/u/a;" ends in an empty part, so the
    // choice is added behind it; empty parts before the last are dropped, so ";/srv/b" gives
    // "/chosen" without a leading ";".
    const struct {
        const char* before;
        const char* expected;
    } cases[] = {
        {"", "/chosen"},
        {"/home/u/a", "/chosen"},
        {"/home/u/a;/srv/b", "/home/u/a;/chosen"},
        {"/home/u/a;", "/home/u/a;/chosen"},
        {"/home/u/a;;/srv/b", "/home/u/a;/chosen"},
        {";/srv/b", "/chosen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceLastPath(c.before, "/chosen"), c.expected) << c.before;
}

TEST_F(JxFrameWindow, DroppedFilesAndFoldersSetPathAndMask)
{
    folder.File("sub/x.txt", "x");
    // A single folder becomes the path itself, with a mask that takes all its files.
    Drop(frame, {folder.Path("sub")});
    EXPECT_EQ(frame->m_pathField->GetValue(), folder.Path("sub"));
    EXPECT_EQ(frame->m_maskField->GetValue(), "*");
    // Files set their common folder as the path and their names as the mask.
    Drop(frame, {folder.Path("f00.txt"), folder.Path("f01.txt"), folder.Path("f02.txt")});
    EXPECT_EQ(frame->m_pathField->GetValue(), folder.root);
    // Each name quoted, so that it selects its own file: a name may read as a mask.
    EXPECT_EQ(frame->m_maskField->GetValue(), "\"f00.txt\";\"f01.txt\";\"f02.txt\"");
    // Unquoted, this name would split at ";" into two masks, the second with a wildcard.
    folder.File("semi;*.txt", "x");
    folder.File("say \"hi\".txt", "x");
    Drop(frame, {folder.Path("semi;*.txt"), folder.Path("say \"hi\".txt")});
    // A quote inside a name is doubled: say "hi".txt becomes "say ""hi"".txt".
    EXPECT_EQ(frame->m_maskField->GetValue(), "\"semi;*.txt\";\"say \"\"hi\"\".txt\"");
}

TEST_F(JxFrameWindow, AboutShowsTheVersionAndWithControlOpensTheSettingsInUse)
{
    std::vector<wxString> opened;
    wxString version;
    // The hooks are shared by the whole program, so a copy is kept to put back at the end.
    const AboutHooks saved = GetAboutHooks();
    GetAboutHooks().showAbout = [&](const wxAboutDialogInfo& info) { version = info.GetVersion(); };
    GetAboutHooks().openSettings = [&](const wxString& path) {
        opened.push_back(path);
        return true;
    };
    SendCommand(frame, wxID_ABOUT);
    EXPECT_FALSE(version.empty());
    EXPECT_TRUE(opened.empty());

    wxUIActionSimulator keys;
    keys.KeyDown(WXK_CONTROL);
    // A simulated key arrives later, so the command waits until the toolkit reports Control as
    // down.
    ASSERT_TRUE(Pump([] { return wxGetMouseState().ControlDown(); }, 3000));
    SendCommand(frame, wxID_ABOUT);
    // Released before the checks, so that a failing one does not leave Control held down for later
    // tests.
    keys.KeyUp(WXK_CONTROL);
    Pump([] { return !wxGetMouseState().ControlDown(); }, 3000);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], ConfigurationPathInUse());
    GetAboutHooks() = saved;
}

TEST_F(JxFrameWindow, StringPairsPutsTheMarkerInBothFieldsOnlyOnOk)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = "old";
    pair->replaceText = "new";
    frame->m_pairList.push_back(std::move(pair));
    // Compared by address below: equal texts in a rebuilt list would not be enough.
    const CStringPair* before = frame->m_pairList[0].get();

    ModalAnswerer cancel([](wxDialog*) { return wxID_CANCEL; });
    SendCommand(frame, ID_STRING_PAIRS);
    EXPECT_EQ(cancel.Count(), 1);
    ASSERT_EQ(frame->m_pairList.size(), 1u);
    EXPECT_EQ(frame->m_pairList[0].get(), before) << "Cancel keeps the very pairs";
    EXPECT_EQ(frame->m_searchField->GetValue(), "needle");
}

TEST_F(JxFrameWindow, StringPairsOkHandsTheListToTheWindow)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = "old";
    frame->m_pairList.push_back(std::move(pair));
    ModalAnswerer ok([](wxDialog*) { return wxID_OK; });
    SendCommand(frame, ID_STRING_PAIRS);
    ASSERT_EQ(frame->m_pairList.size(), 1u);
    EXPECT_EQ(frame->m_pairList[0]->searchText, "old");
    // The marker in both fields stands for the list, whose texts no single field could show.
    EXPECT_EQ(frame->m_searchField->GetValue(), frame->m_batchMarker);
    EXPECT_EQ(frame->m_replaceField->GetValue(), frame->m_batchMarker);
}

TEST_F(JxFrameWindow, TheFieldEditorsShowWhatTheyEdit)
{
    // A block text comes back to the field as the Multiple Lines Marker; a one-line text as itself.
    frame->m_ownPair.searchText = "first line\r\nsecond line";
    // With the marker in the field, the text to edit comes from m_ownPair.
    frame->m_searchField->SetValue(frame->m_blockMarker);
    ModalAnswerer ok([](wxDialog*) { return wxID_OK; });
    SendCommand(frame, ID_SEARCH_BROWSE, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_searchField->GetValue(), frame->m_blockMarker);
    EXPECT_EQ(frame->m_ownPair.searchText, "first line\r\nsecond line");

    frame->m_replaceField->SetValue("plain");
    SendCommand(frame, ID_REPLACE_BROWSE, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_replaceField->GetValue(), "plain");
    EXPECT_EQ(frame->m_ownPair.replaceText, "plain");

    frame->m_maskField->SetValue("*.c;*.h");
    SendCommand(frame, ID_MASK_BROWSE, wxEVT_BUTTON);
    EXPECT_EQ(frame->m_maskField->GetValue(), "*.c;*.h");
    // One answer for each of the three buttons, so each opened exactly one dialog.
    EXPECT_EQ(ok.Count(), 3);
}
