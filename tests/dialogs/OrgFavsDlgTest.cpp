// Organizing the favorites: the list and its buttons, deleting with its question and the row that is
// selected afterwards, renaming in place with its refusals, and editing, each on the row's own file.
#include "dialogs/OrgFavsDlg.h"

#include "DialogTestSupport.h"
#include "FavoriteFolder.h"
#include "support/HelpRecorder.h"

#include <wx/listctrl.h>

using namespace qmtest;

namespace {

constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

// A dialog over the folder, initialised as ShowModal would.
struct OpenDialog {
    // The pattern goes in first because InitDialog fills the list from it; the tests read the rows
    // straight after this constructor, with no further call.
    explicit OpenDialog(const FavoriteFolder& folder)
    {
        dlg.m_pattern = folder.Pattern();
        dlg.InitDialog();
    }
    // A wxWidgets top-level window is released through Destroy rather than delete, so that events
    // still queued for it do not meet a dead object. This helper owns the dialog, so a test using
    // it must not destroy the dialog itself.
    ~OpenDialog() { dlg.Destroy(); }
    // A default member initializer runs before the constructor body, so dlg already refers to the
    // new dialog when the body uses it.
    OrgFavsDlg& dlg = *new OrgFavsDlg(nullptr, ID_ORG_FAVS_DLG, "Organize Favorites", wxDefaultPosition,
                                      wxSize(400, 300), kStyle);
};

// Reads the text from the control rather than from the dialog's paths, so comparisons cover what
// the user sees. The strings are copies and stay valid after the list is filled again.
std::vector<wxString> Rows(const OrgFavsDlg& dlg)
{
    std::vector<wxString> rows;
    for (long i = 0; i < dlg.GetList()->GetItemCount(); ++i)
        rows.push_back(dlg.GetList()->GetItemText(i));
    return rows;
}

// The list is single-selection, so selecting a row also drops the former selection.
void Select(OrgFavsDlg& dlg, long row)
{
    dlg.GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The end of an in-place edit of row, as the list reports it; true when the list may keep the text.
bool EndEdit(OrgFavsDlg& dlg, long row, const wxString& text, bool cancelled = false)
{
    // The event is built by hand, so no edit box has to open. The row is stored twice, in
    // m_itemIndex and in m_item, because a handler may read it through either one.
    wxListEvent event(wxEVT_LIST_END_LABEL_EDIT, ID_ORG_FAVS_LIST);
    event.SetEventObject(dlg.GetList());
    event.m_itemIndex = row;
    event.m_item.SetId(row);
    event.m_item.SetText(text);
    event.SetEditCanceled(cancelled);
    // ProcessEvent returns after the handlers have run, so a veto is already in the event. The
    // pumping lets queued work finish before a test looks at the rows again.
    dlg.GetList()->GetEventHandler()->ProcessEvent(event);
    PumpFor(20);
    // A notify event starts out allowed, so false here means that a handler called Veto.
    return event.IsAllowed();
}

} // namespace

TEST(OrgFavsDlg, ListsEveryFavoriteWithItsOwnFileAndEnablesTheButtons)
{
    ScopedTestConfig config;
    ScopedHelp help;
    FavoriteFolder folder;
    // Two favorites share the name b in different folders, so the text of a row cannot identify
    // its file.
    folder.Favorite("b");
    folder.Favorite("A");
    folder.Favorite("sub/b");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    EXPECT_EQ(dlg.GetHelpText(), "131203");
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.GetList()->GetName(), "listCtrl");
    EXPECT_EQ(dlg.GetList()->GetId(), ID_ORG_FAVS_LIST);
    const long style = dlg.GetList()->GetWindowStyle();
    EXPECT_TRUE(style & wxLC_REPORT);
    EXPECT_TRUE(style & wxLC_SINGLE_SEL);
    EXPECT_TRUE(style & wxLC_EDIT_LABELS);
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"b", "A", "b"}));
    // The paths run parallel to the rows: the file in the subfolder comes first, then A and b of
    // the top folder. The order of creation, b, A, sub/b, does not matter.
    EXPECT_EQ(dlg.GetRowPaths(),
              (std::vector<wxString>{folder.Path("sub/b.jxx"), folder.Path("A.jxx"), folder.Path("b.jxx")}));
    // Initialising selects the first row, and the three row buttons depend on such a selection.
    EXPECT_EQ(dlg.GetSelectedRow(), 0);
    for (int id : {wxID_PROPERTIES, wxID_DELETE, wxID_REPLACE})
        EXPECT_TRUE(dlg.FindWindow(id)->IsEnabled()) << id;
    EXPECT_EQ(dlg.FindWindow(wxID_CANCEL)->GetLabel(), "Close");
}

TEST(OrgFavsDlg, AnEmptyOrMissingFolderGivesNoRowsAndDisabledButtons)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    // A folder without favorites and one that does not exist must look alike to the user: no rows
    // and no failure.
    for (const wxString& root : {folder.root, folder.root + "/missing"}) {
        OrgFavsDlg* dlg = new OrgFavsDlg(nullptr);
        dlg->m_pattern = root + "/*.jxx";
        dlg->InitDialog();
        EXPECT_EQ(dlg->GetList()->GetItemCount(), 0);
        for (int id : {wxID_PROPERTIES, wxID_DELETE, wxID_REPLACE})
            EXPECT_FALSE(dlg->FindWindow(id)->IsEnabled()) << id;
        // The buttons do nothing without a row, even when reached.
        MessageAnswers answers(wxID_YES);
        for (int id : {wxID_PROPERTIES, wxID_DELETE, wxID_REPLACE})
            Click(dlg->FindWindow(id));
        // Yes would have confirmed a deletion, so the empty record shows that no question was put
        // at all.
        EXPECT_TRUE(answers.messages.empty());
        dlg->Destroy();
    }
}

TEST(OrgFavsDlg, DeletingAsksAndKeepsTheSelectionsPlace)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    for (const char* name : {"one", "three", "two"})
        folder.Favorite(name);
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;

    // No, the default, keeps the file.
    {
        // The inner block ends this set of answers before the one answering Yes begins.
        MessageAnswers answers(wxID_NO);
        // The rows are one, three, two, so row 2 is the favorite "two" that the question must
        // name.
        Select(dlg, 2);
        Click(dlg.FindWindow(wxID_DELETE));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0], "Are you sure you want to delete two?");
        EXPECT_TRUE(folder.Exists("two"));
        EXPECT_EQ(Rows(dlg).size(), 3u);
    }
    MessageAnswers answers(wxID_YES);
    // The last of three: the new last row is selected.
    Select(dlg, 2);
    Click(dlg.FindWindow(wxID_DELETE));
    EXPECT_FALSE(folder.Exists("two"));
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"one", "three"}));
    // Row 2 of three is gone and two rows remain, so the selection falls back to row 1.
    EXPECT_EQ(dlg.GetSelectedRow(), 1);
    // The first: the new first row is selected.
    Select(dlg, 0);
    Click(dlg.FindWindow(wxID_DELETE));
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"three"}));
    EXPECT_EQ(dlg.GetSelectedRow(), 0);
    // No Select comes before this click: it relies on the previous deletion having left row 0
    // selected.
    Click(dlg.FindWindow(wxID_DELETE));
    EXPECT_TRUE(Rows(dlg).empty());
    EXPECT_FALSE(dlg.FindWindow(wxID_DELETE)->IsEnabled());
}

TEST(OrgFavsDlg, DeletingAFavoriteInASubfolderRemovesThatFileOnly)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    // Both files are called job; their different contents tell later which of them survived.
    folder.Favorite("job", "top");
    folder.Favorite("sub/job", "inner");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    // The deletion below goes by row number, so the test stops here unless row 0 is the file in
    // the subfolder.
    ASSERT_EQ(dlg.GetRowPaths().front(), folder.Path("sub/job.jxx"));
    MessageAnswers answers(wxID_YES);
    Select(dlg, 0);
    Click(dlg.FindWindow(wxID_DELETE));
    EXPECT_FALSE(folder.Exists("sub/job"));
    EXPECT_EQ(folder.Read("job"), "top");
}

TEST(OrgFavsDlg, ADeleteThatFailsSaysSoAndTheListShowsWhatIsThere)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("gone");
    folder.Favorite("kept");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    // The file disappears after the list was filled, so the row is still there and its deletion
    // must fail.
    wxRemoveFile(folder.Path("gone.jxx"));
    MessageAnswers answers(wxID_YES);
    Select(dlg, 0);
    Click(dlg.FindWindow(wxID_DELETE));
    // The first message is the question and the second reports the failure. The assertion ends the
    // test before messages[1] could be read out of range.
    ASSERT_EQ(answers.messages.size(), 2u);
    // Just the beginning is compared; the wording after the quoted path is left open.
    EXPECT_TRUE(answers.messages[1].StartsWith("Cannot delete \"" + folder.Path("gone.jxx") + "\""));
    // The failed deletion also fills the list again, which is why the row of the vanished file
    // goes away.
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"kept"}));
}

TEST(OrgFavsDlg, RenamingMovesTheRowsOwnFileAndTheListShowsRealNames)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("alpha", "a");
    folder.Favorite("sub/beta", "b");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    // No question is expected in this test. If one did appear, No would refuse it and the record
    // of messages would no longer be empty.
    MessageAnswers answers(wxID_NO);

    // The list never keeps edited text: it is filled again from the files.
    EXPECT_FALSE(EndEdit(dlg, 0, "Beta & co"));
    EXPECT_TRUE(answers.messages.empty());
    // Row 0 is sub/beta, and the new name is joined to the folder of that file, not to the top
    // folder. The ampersand must reach the file name and the row unchanged.
    EXPECT_EQ(folder.Read("sub/Beta & co"), "b") << "a renamed favorite stays in its own folder";
    EXPECT_FALSE(folder.Exists("sub/beta"));
    EXPECT_FALSE(folder.Exists("Beta & co"));
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"Beta & co", "alpha"}));

    // A cancelled edit and an unchanged name rename nothing.
    EXPECT_TRUE(EndEdit(dlg, 1, "other", true));
    // The two cases differ in their result: a cancelled edit passes without a veto, while an
    // unchanged name is vetoed like a real rename. Neither touches the file or raises a message.
    EXPECT_FALSE(EndEdit(dlg, 1, "alpha"));
    EXPECT_EQ(folder.Read("alpha"), "a");
    EXPECT_FALSE(folder.Exists("other"));
    EXPECT_TRUE(answers.messages.empty());
}

TEST(OrgFavsDlg, RenamingOntoAnotherFavoriteAsksAndNoKeepsBoth)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("first", "1");
    folder.Favorite("second", "2");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    {
        MessageAnswers answers(wxID_NO);
        // Row 0 is "first", so this rename would replace the content "2" of the other file with
        // "1".
        EXPECT_FALSE(EndEdit(dlg, 0, "second"));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0], "File " + folder.Path("second.jxx") + " exists.  Overwrite?");
        EXPECT_EQ(folder.Read("first"), "1");
        EXPECT_EQ(folder.Read("second"), "2");
        EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"first", "second"}));
    }
    MessageAnswers answers(wxID_YES);
    EXPECT_FALSE(EndEdit(dlg, 0, "second"));
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_FALSE(folder.Exists("first"));
    // The content "1" under the name "second" proves that the renamed file took the place of the
    // old one, and not the reverse.
    EXPECT_EQ(folder.Read("second"), "1");
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"second"}));
}

TEST(OrgFavsDlg, ARefusedOrFailedRenameLeavesTheFileAndTheRowShowingItsName)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("name", "n");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    // Refused names, and one the file system cannot hold.
    for (const wxString& text :
         {wxString(), wxString("a/b"), wxString("../x"), wxString(".."), wxString(300, 'x')}) {
        // Fresh answers in every pass make the count of one message apply to a single name. The
        // cases are an empty name, a separator, two ways to point at the parent folder, and 300
        // characters, beyond the usual limit of 255 for a file name.
        MessageAnswers answers(wxID_OK);
        EXPECT_FALSE(EndEdit(dlg, 0, text)) << text;
        EXPECT_EQ(answers.messages.size(), 1u) << text;
        // The next pass edits row 0 again, so the file and its row must be as they were before the
        // refusal.
        EXPECT_EQ(folder.Read("name"), "n");
        EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"name"}));
    }
}

TEST(OrgFavsDlg, EditAndADoubleClickHandTheSelectedRowsFileToTheEditor)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("top");
    folder.Favorite("sub/inner");
    OpenDialog open(folder);
    OrgFavsDlg& dlg = open.dlg;
    std::vector<wxString> edited;
    // The recorder stands in for the editor: it notes the path it is given and opens no window.
    dlg.SetEditor([&](const wxString& path) { edited.push_back(path); });
    // Nothing was selected by hand yet, so this edits row 0, the initial selection, which is
    // sub/inner.
    Click(dlg.FindWindow(wxID_PROPERTIES));
    Select(dlg, 1);
    // The activation event is what the list sends for a double click; here it is sent directly,
    // for row 1.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_ORG_FAVS_LIST);
    activated.SetEventObject(dlg.GetList());
    activated.m_itemIndex = 1;
    dlg.GetList()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(edited, (std::vector<wxString>{folder.Path("sub/inner.jxx"), folder.Path("top.jxx")}));
    // An edit does not change the list.
    EXPECT_EQ(dlg.GetSelectedRow(), 1);
}
