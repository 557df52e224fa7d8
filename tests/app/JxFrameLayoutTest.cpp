// The main window as the user meets it: which commands are enabled before, during and after a run,
// the flags that exclude one another, the gauge in its status field, the accelerators that no menu
// item shows, the numbered title and the favorites behind the Favorites menu's two items.
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "FrameTestSupport.h"
#include "app/FavoritesMenu.h"
#include "app/StartContext.h"
#include "support/HelpRecorder.h"

using namespace frametest;
using namespace qmtest;

namespace {

// The start context as the program's start would leave it, restored after the test.
class ScopedStartContext {
public:
    ScopedStartContext() : m_saved(GetStartContext()) {}
    ~ScopedStartContext() { GetStartContext() = m_saved; }

private:
    CStartContext m_saved;
};

const int kFlags[] = {ID_CASE_SENSITIVE,     ID_SEARCH_SUBDIRS,    ID_WHOLE_WORD,
                      ID_REGULAR_EXPRESSION, ID_SEARCH_ARCHIVES,   ID_IGNORE_WHITESPACE,
                      ID_HTML_MODE,          ID_PROCESS_CLIPBOARD, ID_PROCESS_FILES_WITH_RESULTS};

// The commands that need rows in the results list.
const int kResultsCommands[] = {wxID_COPY,    ID_COPY_FILE_NAME, ID_COPY_PATH, ID_COPY_FILE_PATH, wxID_PRINT,
                                wxID_PREVIEW, wxID_SAVE,         wxID_FIND,    ID_VIEW_HTML,      ID_EXPLORE};
// The commands that need a listed file.
const int kFileCommands[] = {ID_OPEN_ASSOCIATED, ID_OPEN_DEFAULT_VIEWER, ID_OPEN_WITH, ID_VIEW_CONTEXT,
                             ID_FILE_OPERATIONS};

class JxFrameLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.ManyHits(20, 20);
        frame = MakeFrame();
        SetJob(frame, "needle", folder.root);
    }
    void TearDown() override { DestroyFrame(frame); }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameLayout, CommandsFollowTheResultsAndTheRun)
{
    // Nothing found yet: nothing to copy, print, open or clear.
    for (int id : kResultsCommands)
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    for (int id : kFileCommands)
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    for (int id : std::initializer_list<int>{ID_CLEAR_RESULTS, wxID_SELECTALL, wxID_REVERT, wxID_ZOOM_IN,
                                             wxID_ZOOM_OUT})
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    EXPECT_TRUE(QueryUpdateUi(frame, ID_REPLACE).enabled);
    EXPECT_TRUE(QueryUpdateUi(frame, ID_OPTIONS).enabled);

    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    ASSERT_GT(frame->m_results->GetItemCount(), 0);
    for (int id : kResultsCommands)
        EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;
    for (int id : kFileCommands)
        EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;
    for (int id : std::initializer_list<int>{ID_CLEAR_RESULTS, wxID_SELECTALL, wxID_REVERT})
        EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;
    frame->m_results->SetTreeMode(true);
    EXPECT_TRUE(QueryUpdateUi(frame, wxID_ZOOM_OUT).enabled);
    frame->m_results->SetTreeMode(false);
    EXPECT_FALSE(QueryUpdateUi(frame, wxID_ZOOM_IN).enabled) << "a flat list has nothing to expand";
    for (int id : kFlags)
        EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;

    // A search on the worker: whatever changes the job or the rows under it waits; Search stays the
    // way to stop it, and the rows already found can still be read.
    ASSERT_TRUE(StartHeldSearch(frame));
    for (int id : kFlags)
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    for (int id : std::initializer_list<int>{ID_OPTIONS, ID_STRING_PAIRS, ID_REPLACE, ID_FILE_OPERATIONS,
                                             ID_CLEAR_RESULTS, wxID_SELECTALL, wxID_REVERT})
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
    EXPECT_FALSE(QueryUpdateUi(frame, ID_SEARCH).setEnabled) << "Search has no update handler";
    EXPECT_TRUE(QueryUpdateUi(frame, wxID_PRINT_SETUP).enabled);
    ASSERT_TRUE(ReleaseHeldRun(frame));

    // Clear Results empties the list and forgets the listed files.
    SendCommand(frame, ID_CLEAR_RESULTS);
    EXPECT_EQ(frame->m_results->GetItemCount(), 0);
    for (int id : kFileCommands)
        EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
}

TEST_F(JxFrameLayout, RegularExpressionIgnoreWhitespaceAndHtmlModeExcludeEachOther)
{
    struct Case {
        int on;
        std::vector<int> disabled;
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {ID_REGULAR_EXPRESSION, {ID_IGNORE_WHITESPACE, ID_HTML_MODE, ID_WHOLE_WORD}, {ID_REGULAR_EXPRESSION}},
        {ID_IGNORE_WHITESPACE, {ID_REGULAR_EXPRESSION, ID_HTML_MODE, ID_WHOLE_WORD}, {ID_IGNORE_WHITESPACE}},
        {ID_HTML_MODE, {ID_REGULAR_EXPRESSION, ID_IGNORE_WHITESPACE, ID_WHOLE_WORD}, {ID_HTML_MODE}},
        {ID_WHOLE_WORD, {}, {ID_REGULAR_EXPRESSION, ID_IGNORE_WHITESPACE, ID_HTML_MODE, ID_WHOLE_WORD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_FALSE(QueryUpdateUi(frame, c.on).checked);
        SendCommand(frame, c.on);
        EXPECT_TRUE(QueryUpdateUi(frame, c.on).checked);
        for (int id : c.disabled)
            EXPECT_FALSE(QueryUpdateUi(frame, id).enabled) << id;
        for (int id : c.enabled)
            EXPECT_TRUE(QueryUpdateUi(frame, id).enabled) << id;
        SendCommand(frame, c.on);
    }
    // The two run-mode toggles turn each other off.
    SendCommand(frame, ID_PROCESS_CLIPBOARD);
    EXPECT_TRUE(QueryUpdateUi(frame, ID_PROCESS_CLIPBOARD).checked);
    SendCommand(frame, ID_PROCESS_FILES_WITH_RESULTS);
    EXPECT_FALSE(QueryUpdateUi(frame, ID_PROCESS_CLIPBOARD).checked);
    EXPECT_TRUE(QueryUpdateUi(frame, ID_PROCESS_FILES_WITH_RESULTS).checked);
    SendCommand(frame, ID_PROCESS_CLIPBOARD);
    EXPECT_FALSE(QueryUpdateUi(frame, ID_PROCESS_FILES_WITH_RESULTS).checked);
}

TEST_F(JxFrameLayout, TheGaugeStaysInsideTheSecondStatusField)
{
    for (const wxSize size : {wxSize(900, 600), wxSize(640, 480), wxSize(1200, 700)}) {
        frame->SetSize(size);
        PumpFor(50);
        wxRect first, second;
        ASSERT_TRUE(frame->m_statusBar->GetFieldRect(0, first));
        ASSERT_TRUE(frame->m_statusBar->GetFieldRect(1, second));
        EXPECT_EQ(frame->m_gauge->GetRect(), second.Deflate(2)) << size.x;
        // Three to one, give or take the pixels the toolkit rounds and the borders between fields.
        EXPECT_NEAR(double(first.width) / second.width, 3.0, 0.15) << size.x;
    }
    EXPECT_FALSE(frame->m_gauge->IsShown()) << "hidden until a run reports progress";
}

TEST_F(JxFrameLayout, AcceleratorsReachTheRunsOverSelectedFilesAndRefuseDuringARun)
{
    int received = 0;
    frame->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& event) {
            ++received;
            event.Skip();
        },
        wxID_VIEW_DETAILS);
    frame->Raise();
    frame->m_results->SetFocus();
    ASSERT_TRUE(Pump([&] { return frame->m_results->HasFocus(); }, 3000)) << "the frame needs the focus";
    wxUIActionSimulator sim;
    sim.Char('F', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_TRUE(Pump([&] { return received == 1; }));
    WaitForRunEnd(frame);

    // The table itself holds both; with no menu item to disable them, the handlers refuse in a run.
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
    ASSERT_TRUE(StartHeldSearch(frame));
    const std::vector<const CFileData*> before(frame->m_files.begin(), frame->m_files.end());
    for (int id : std::initializer_list<int>{wxID_VIEW_DETAILS, wxID_VIEW_LIST}) {
        SendCommand(frame, id);
        EXPECT_EQ(std::vector<const CFileData*>(frame->m_files.begin(), frame->m_files.end()), before) << id;
    }
    ASSERT_TRUE(ReleaseHeldRun(frame));
}

TEST(JxFrameStart, TitleNumberAndUpdateCheckComeFromTheStart)
{
    ScopedTestConfig config;
    ScopedStartContext context;
    for (const bool available : {false, true}) {
        GetStartContext().instanceNumber = available ? 2 : 0;
        GetStartContext().updateCheckAvailable = available;
        jxFrame* frame = MakeFrame();
        EXPECT_EQ(frame->GetTitle(), available ? "Quillmark:2" : "Quillmark");
        EXPECT_EQ(QueryUpdateUi(frame, ID_CHECK_UPDATES).enabled, available);
        DestroyFrame(frame);
    }
}

TEST(FavoritesMenu, TheFavoritesFollowTheTwoFixedItems)
{
    Folder folder;
    for (const char* name : {"b.jxx", "A.jxx", "a.jxx", ".hidden.jxx", "notes.txt", "sub/deep/d.jxx",
                             "Sub2/c.jxx", "sub/c.jxx", "x&y.jxx"})
        folder.File(name, "<x/>");
    wxMenu menu;
    menu.Append(ID_ADD_FAVORITE, "&Add to Favorites...");
    menu.Append(ID_ORGANIZE_FAVORITES, "&Organize Favorites...");

    // Subfolders first, each folder's names without regard to case; hidden files count, other files do
    // not. Each numbered item keeps its own file, so the two "c" are told apart.
    BuildFavoritesMenu(&menu, folder.root + "/*.jxx");
    std::vector<wxString> labels;
    for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel());
    }
    const std::vector<wxString> expected = {"&Add to Favorites...",
                                            "&Organize Favorites...",
                                            "-",
                                            "&1 d",
                                            "&2 c",
                                            "&3 c",
                                            "&4 .hidden",
                                            "&5 A",
                                            "&6 a",
                                            "&7 b",
                                            "&8 x&&y"};
    EXPECT_EQ(labels, expected);
    for (size_t i = 3; i < menu.GetMenuItemCount(); ++i)
        EXPECT_EQ(menu.FindItemByPosition(i)->GetId(), ID_FAVORITE_FIRST + int(i - 3)) << i;
    EXPECT_EQ(menu.FindItemByPosition(10)->GetItemLabelText(), "8 x&y") << "the menu shows the name as typed";
    const std::vector<wxString> paths = {folder.Path("sub/deep/d.jxx"), folder.Path("sub/c.jxx"),
                                         folder.Path("Sub2/c.jxx"),     folder.Path(".hidden.jxx"),
                                         folder.Path("A.jxx"),          folder.Path("a.jxx"),
                                         folder.Path("b.jxx"),          folder.Path("x&y.jxx")};
    EXPECT_EQ(GetFavoriteMenuPaths(&menu), paths);
    EXPECT_EQ(GetFavoriteMenuPath(&menu, ID_FAVORITE_FIRST + 7), folder.Path("x&y.jxx"));
    EXPECT_EQ(GetFavoriteMenuPath(&menu, ID_FAVORITE_FIRST + 8), "") << "no ninth favorite";
    EXPECT_EQ(GetFavoriteMenuPath(&menu, ID_MORE_FAVORITES), "");

    // Exactly ten: numbered 1 to 10, no "More Favorites...".
    folder.File("more0.jxx", "<x/>");
    folder.File("more1.jxx", "<x/>");
    BuildFavoritesMenu(&menu, folder.root + "/*.jxx");
    ASSERT_EQ(menu.GetMenuItemCount(), 2u + 1u + 10u);
    EXPECT_EQ(menu.FindItemByPosition(12)->GetId(), ID_FAVORITE_FIRST + 9);
    EXPECT_EQ(menu.FindItemByPosition(12)->GetItemLabel(), "&10 x&&y");
    EXPECT_EQ(menu.FindItemByPosition(12)->GetHelp(), "");

    // More than ten: the rest wait behind "More Favorites...", and 10110 is never used.
    folder.File("more2.jxx", "<x/>");
    BuildFavoritesMenu(&menu, folder.root + "/*.jxx");
    ASSERT_EQ(menu.GetMenuItemCount(), 2u + 1u + 10u + 1u);
    EXPECT_EQ(menu.FindItemByPosition(12)->GetId(), ID_FAVORITE_FIRST + 9);
    EXPECT_TRUE(menu.FindItemByPosition(12)->GetItemLabel().StartsWith("&10 "));
    EXPECT_EQ(menu.FindItemByPosition(13)->GetId(), ID_MORE_FAVORITES);
    EXPECT_EQ(menu.FindItemByPosition(13)->GetItemLabel(), "More Favorites...");
    EXPECT_EQ(menu.FindItem(ID_FAVORITE_FIRST + 10), nullptr);
    EXPECT_EQ(GetFavoriteMenuPaths(&menu).size(), 10u);

    // A folder that is not there leaves the two fixed items alone, and no paths.
    BuildFavoritesMenu(&menu, folder.root + "/missing/*.jxx");
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_TRUE(GetFavoriteMenuPaths(&menu).empty());
    BuildFavoritesMenu(&menu, wxString());
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
}

TEST(JxFrameHelp, F1OpensTheBookAtTheWelcomePagesFirstSearch)
{
    ScopedTestConfig config;
    ScopedHelp help;
    jxFrame* frame = MakeFrame();
    frame->Raise();
    frame->m_results->SetFocus();
    ASSERT_TRUE(Pump([&] { return frame->m_results->HasFocus(); }, 3000)) << "the frame needs the focus";
    wxUIActionSimulator sim;
    sim.Char(WXK_F1);
    EXPECT_TRUE(Pump([&] { return !help.controller.calls.empty(); }));
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section \"index.html#first-search\""});
    DestroyFrame(frame);
}
