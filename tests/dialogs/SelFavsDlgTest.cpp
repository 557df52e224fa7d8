// Picking a favorite out of all of them: rows by name without regard to case, each row its own file,
// the first selected row chosen, and nothing chosen taken as a cancel.
#include "dialogs/SelFavsDlg.h"

#include "DialogTestSupport.h"
#include "FavoriteFolder.h"
#include "support/HelpRecorder.h"

#include <wx/listctrl.h>

using namespace qmtest;

namespace {

// Creates favorites in a FavoriteFolder, points SelFavsDlg at them and checks which rows appear
// and which path comes out. The pattern has to be set before InitDialog or the modal loop, because
// the list is filled then. The helpers read and set the list control directly, and the choice is
// read from GetFavoritePath after the dialog has ended.
std::vector<wxString> Rows(const SelFavsDlg& dlg)
{
    std::vector<wxString> rows;
    for (long i = 0; i < dlg.GetList()->GetItemCount(); ++i)
        rows.push_back(dlg.GetList()->GetItemText(i));
    return rows;
}

void SetSelected(SelFavsDlg& dlg, std::initializer_list<long> rows)
{
    // The dialog opens with row 0 selected, so the old selection is cleared first. Otherwise
    // asking for rows 2 and 1 would leave row 0 as the upper one and the result would be "a.jxx".
    for (long i = 0; i < dlg.GetList()->GetItemCount(); ++i)
        dlg.GetList()->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (long row : rows)
        dlg.GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

} // namespace

TEST(SelFavsDlg, ListsTheNamesWithoutRegardToCaseEachWithItsFile)
{
    ScopedTestConfig config;
    ScopedHelp help;
    FavoriteFolder folder;
    // Two pairs of names differ only in case and lie in different folders, so a row's name alone
    // cannot tell which file it means.
    for (const char* name : {"beta", "alpha2", "Alpha", "sub/alpha", "sub/deeper/Beta"})
        folder.Favorite(name);
    SelFavsDlg dlg(nullptr);
    dlg.m_pattern = folder.Pattern();
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetHelpText(), "131202");
    EXPECT_EQ(dlg.GetList()->GetName(), "listCtrl");
    EXPECT_FALSE(dlg.GetList()->GetWindowStyle() & wxLC_SINGLE_SEL);
    EXPECT_FALSE(dlg.GetList()->GetWindowStyle() & wxLC_EDIT_LABELS);
    // Names equal without regard to case keep the order the folders gave them: a subfolder's first.
    EXPECT_EQ(Rows(dlg), (std::vector<wxString>{"alpha", "Alpha", "alpha2", "Beta", "beta"}));
    // The paths run parallel to the rows: index 3 is "Beta" in the list and the file under
    // sub/deeper here. Sorting one without the other would open the wrong favorite.
    EXPECT_EQ(dlg.GetRowPaths(),
              (std::vector<wxString>{folder.Path("sub/alpha.jxx"), folder.Path("Alpha.jxx"),
                                     folder.Path("alpha2.jxx"), folder.Path("sub/deeper/Beta.jxx"),
                                     folder.Path("beta.jxx")}));
    // The search starts before the first row, so the result 0 says that row 0 is selected at
    // opening.
    EXPECT_EQ(dlg.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
}

TEST(SelFavsDlg, OkTakesTheUpperSelectedRowAndNothingSelectedIsACancel)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    for (const char* name : {"a", "b", "c"})
        folder.Favorite(name);
    struct Case {
        std::initializer_list<long> selected;
        int result;
        const char* path;
    };
    // Rows 2 and 1 give "b.jxx": the position in the list counts, not the order of selecting. In
    // the last case OK is pressed with no row selected, and the dialog ends with wxID_CANCEL.
    for (const Case& c :
         {Case{{2, 1}, wxID_OK, "b.jxx"}, Case{{0}, wxID_OK, "a.jxx"}, Case{{}, wxID_CANCEL, ""}}) {
        SelFavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        const int result = RunModal(dlg, [&] {
            SetSelected(dlg, c.selected);
            Click(dlg.FindWindow(wxID_OK));
        });
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(dlg.GetFavoritePath(), *c.path ? folder.Path(c.path) : wxString());
    }
}

TEST(SelFavsDlg, ADoubleClickOnARowChoosesItAndCancelChoosesNothing)
{
    ScopedTestConfig config;
    FavoriteFolder folder;
    folder.Favorite("one");
    folder.Favorite("two");
    {
        SelFavsDlg dlg(nullptr);
        dlg.m_pattern = folder.Pattern();
        const int result = RunModal(dlg, [&] {
            SetSelected(dlg, {1});
            // Activation is what wxWidgets reports for a double click or Enter on a row. The
            // handler must end the dialog itself, as nothing here clicks OK.
            wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_SEL_FAVS_LIST);
            activated.SetEventObject(dlg.GetList());
            activated.m_itemIndex = 1;
            dlg.GetList()->GetEventHandler()->ProcessEvent(activated);
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dlg.GetFavoritePath(), folder.Path("two.jxx"));
    }
    // A fresh dialog opens with row 0 selected, so the empty path comes from Cancel and not from a
    // missing selection.
    SelFavsDlg dlg(nullptr);
    dlg.m_pattern = folder.Pattern();
    EXPECT_EQ(RunModal(dlg, [&] { Click(dlg.FindWindow(wxID_CANCEL)); }), wxID_CANCEL);
    EXPECT_EQ(dlg.GetFavoritePath(), "");
}
