// The report-style list view: its lines, copy, select and unselect all, its keys and context menu, and
// Find stepping from the focused item. Events go in through ProcessEvent, never through the keyboard
// focus; Ctrl is held for real (through the X server) where the list reads the modifier state itself.
#include "support/GuiTestSupport.h"
#include "widgets/VmListView.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <iterator>
#include <vector>

using namespace qmtest;

namespace {

// Each test starts with an empty two-column list in a shown frame, puts rows in, and sends the
// list key, command or dialog events, then reads back the selection, the focused item, the
// clipboard and the open Find dialogs. Row numbers are the common currency: the fixed rows of
// FillFruit give the positions that the find tests expect. The clipboard and the toolkit's list of
// top-level windows outlive a single test, so text is planted before it is compared, and teardown
// waits until no Find dialog is left to be counted by the next test.
class VmListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "list view", wxDefaultPosition, wxSize(500, 300));
        list = new CVmListView(frame, 10018, wxDefaultPosition, wxSize(400, 200), wxLC_REPORT | wxLC_HRULES);
        list->InsertColumn(0, "From: /home/user/");
        list->InsertColumn(1, "To: /backup/");
        frame->Show();
        Pump([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        frame->Destroy();
        // A top-level window is deleted later, from the event loop, so events must run here before
        // the frame and a dialog left open are gone.
        Pump([] { return OpenFindDialogs() == 0; });
    }

    void Fill(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        for (const auto& row : rows) {
            // Inserting at the current count appends, so rows keep the order given and a second
            // call adds to what is there. The returned index is needed to set the second column.
            const long item = list->InsertItem(list->GetItemCount(), row.first);
            list->SetItem(item, 1, row.second);
        }
    }

    // "apple" occurs in rows 0, 2, 4 and 5, but as a whole word only in 0, 2 and 5, since row 4
    // has it inside "pineapple".
    void FillFruit()
    {
        Fill({{"apple pie.txt", "a/apple pie.txt"},
              {"banana.txt", "a/banana.txt"},
              {"apple tart.txt", "a/apple tart.txt"},
              {"cherry.txt", "a/cherry.txt"},
              {"pineapple.txt", "a/pineapple.txt"},
              {"apple", "b/apple"}});
    }

    std::vector<long> Selected() const
    {
        std::vector<long> items;
        // The next selected item is looked for after the one given and -1 ends the walk, so the
        // result is in ascending row order, whatever order the rows were selected in.
        for (long item = list->GetFirstSelected(); item >= 0; item = list->GetNextSelected(item))
            items.push_back(item);
        return items;
    }

    // A key as the toolkit delivers it; true when the list kept it for itself.
    bool Key(int code, bool ctrl = false)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.SetEventObject(list);
        down.m_keyCode = code;
        // This sets the modifier in the event alone. Code that asks the toolkit for the present
        // keyboard state does not see it, which is what HeldControl is for.
        down.m_controlDown = ctrl;
        list->GetEventHandler()->ProcessEvent(down);
        // A new event is not skipped, so a key counts as passed on only when a handler calls Skip.
        return !down.GetSkipped();
    }

    static wxString ClipboardText()
    {
        wxClipboardLocker clipboard;
        wxTextDataObject data;
        // A clipboard that cannot be opened and one without text give the same marker, which
        // differs from an empty text.
        if (!clipboard || !wxTheClipboard->GetData(data))
            return "<none>";
        return data.GetText();
    }

    static void SetClipboardText(const wxString& text)
    {
        wxClipboardLocker clipboard;
        // The locker offers only operator!, hence the double negation. A failed assertion leaves
        // this helper, not the calling test.
        ASSERT_FALSE(!clipboard);
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }

    static int OpenFindDialogs()
    {
        int count = 0;
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<wxFindReplaceDialog*>(window) && !window->IsBeingDeleted())
                ++count;
        return count;
    }

    wxFrame* frame = nullptr;
    // Owned by the frame as its child. A test that destroys the list itself sets this to null.
    CVmListView* list = nullptr;
};

// Holds Ctrl down at the X server while it lives, as a user's finger would.
class HeldControl {
public:
    HeldControl()
    {
        m_keys.KeyDown(WXK_CONTROL);
        // The key travels through the server, so the wait goes on until the toolkit reports it. A
        // constructor cannot return a failure, so the test asserts the state afterwards.
        Pump([] { return wxGetMouseState().ControlDown(); }, 2000);
    }
    // Releasing in the destructor covers an early return from a failed assertion too. A key left
    // down would change later tests.
    ~HeldControl()
    {
        m_keys.KeyUp(WXK_CONTROL);
        Pump([] { return !wxGetMouseState().ControlDown(); }, 2000);
    }

private:
    wxUIActionSimulator m_keys;
};

} // namespace

TEST_F(VmListViewTest, ItemLinesJoinTheColumnsAndEndInCrLf)
{
    Fill({{"one", "two"}, {"", "only second"}});
    EXPECT_EQ(list->GetItemLine(0, 2, "\t"), "one\ttwo\r\n");
    // The second argument is the number of columns to join: one column gives no separator, none
    // gives just the line end, and an empty first column still gets its separator.
    EXPECT_EQ(list->GetItemLine(0, 1, "\t"), "one\r\n");
    EXPECT_EQ(list->GetItemLine(1, 2, " | "), " | only second\r\n");
    EXPECT_EQ(list->GetItemLine(1, 0, "\t"), "\r\n");
}

TEST_F(VmListViewTest, CopyTakesTheSelectedItemsOrAllAndLeavesAnEmptyListsClipboardAlone)
{
    SetClipboardText("kept");
    list->CopyToClipboard();
    EXPECT_EQ(ClipboardText(), "kept") << "an empty list";

    Fill({{"a.txt", "x/a.txt"}, {"b.txt", "x/b.txt"}, {"c\nd.txt", "x/c.txt"}});
    list->CopyToClipboard();
    EXPECT_EQ(ClipboardText(), "a.txt\tx/a.txt\r\nb.txt\tx/b.txt\r\nc\r\nd.txt\tx/c.txt\r\n")
        << "none selected";

    // Selected in reverse, so that the expected text, row 0 before row 2, shows that click order
    // does not matter.
    list->Select(2);
    list->Select(0);
    ASSERT_TRUE(SendCommand(list, wxID_COPY));
    EXPECT_EQ(ClipboardText(), "a.txt\tx/a.txt\r\nc\r\nd.txt\tx/c.txt\r\n") << "in the list's order";

    // Planting other text first proves that the key wrote the clipboard, as the earlier copy had
    // already left row 2 there.
    SetClipboardText("kept");
    list->Select(0, false);
    EXPECT_TRUE(Key('c', true));
    EXPECT_EQ(ClipboardText(), "c\r\nd.txt\tx/c.txt\r\n");
}

TEST_F(VmListViewTest, SelectAllAndUnselectAllByKeyAndCommand)
{
    FillFruit();
    EXPECT_TRUE(Key('A', true));
    EXPECT_EQ(Selected(), (std::vector<long>{0, 1, 2, 3, 4, 5}));
    // A lower-case key code works like the upper-case one above.
    EXPECT_TRUE(Key('u', true));
    EXPECT_TRUE(Selected().empty());
    ASSERT_TRUE(SendCommand(list, wxID_SELECTALL));
    EXPECT_EQ(Selected().size(), 6u);
    ASSERT_TRUE(SendCommand(list, wxID_REVERT));
    EXPECT_TRUE(Selected().empty());

    // Without Ctrl the letters, and F3 without a Find dialog, go on to the list's own handling.
    EXPECT_FALSE(Key('A'));
    EXPECT_FALSE(Key('C'));
    EXPECT_FALSE(Key(WXK_F3));
    EXPECT_FALSE(Key(WXK_DOWN));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(VmListViewTest, FindNextStepsThroughTheMatchesFromTheFocusedItem)
{
    FillFruit();
    ASSERT_EQ(list->GetFocusedItem(), -1);
    std::vector<long> found;
    // The flags are down, match case and whole word, in that order. With nothing focused the
    // search begins at row 0, and each hit takes the focus and so becomes the next starting point.
    // The loop ends because the search does not wrap.
    while (list->FindText("APPLE", true, false, false))
        found.push_back(list->GetFocusedItem());
    EXPECT_EQ(found, (std::vector<long>{0, 2, 4, 5}));
    EXPECT_EQ(Selected(), (std::vector<long>{5})) << "a miss leaves the last hit";

    // Upwards from row 5 the first candidate is row 4: the focused row itself is not tried again.
    EXPECT_TRUE(list->FindText("apple", false, false, false));
    EXPECT_EQ(list->GetFocusedItem(), 4);
    EXPECT_FALSE(list->FindText("APPLE", false, true, false)) << "match case";
    EXPECT_EQ(list->GetFocusedItem(), 4);
    EXPECT_TRUE(list->FindText("a/cherry", false, true, false)) << "the second column counts";
    EXPECT_EQ(list->GetFocusedItem(), 3);
    EXPECT_TRUE(list->FindText("apple", false, false, false));
    EXPECT_EQ(list->GetFocusedItem(), 2) << "up from the focused item";
}

TEST_F(VmListViewTest, WholeWordsFollowTheTreeListsRule)
{
    Fill({{"pineapple", "apples"}, {"snapple_x", "x_apple"}, {"apple2go", "fresh"}, {"my apple", "pie"}});
    // Rows 0 and 1 are passed over because a letter or an underscore touches "apple" in both
    // columns. In row 2 a digit follows it, in row 3 a space precedes it.
    EXPECT_TRUE(list->FindText("apple", true, false, true));
    EXPECT_EQ(list->GetFocusedItem(), 2) << "a digit separates words";
    EXPECT_TRUE(list->FindText("apple", true, false, true));
    EXPECT_EQ(list->GetFocusedItem(), 3);

    list->DeleteAllItems();
    Fill({{"pineapple", "apples"}, {"snapple_x", "x_apple"}});
    EXPECT_FALSE(list->FindText("apple", true, false, true)) << "only inside longer words";
    EXPECT_TRUE(Selected().empty());
}

TEST_F(VmListViewTest, AHitBecomesTheOnlySelectionUnlessCtrlIsHeld)
{
    FillFruit();
    list->Select(1);
    list->Select(3);
    // The search finds row 2 although row 3 was selected last, so Select leaves the focus alone: a
    // downward search from row 3 would miss it.
    ASSERT_TRUE(list->FindText("tart", true, false, false));
    EXPECT_EQ(Selected(), (std::vector<long>{2}));
    EXPECT_EQ(list->GetFocusedItem(), 2);

    list->Select(0);
    {
        HeldControl ctrl;
        ASSERT_TRUE(wxGetMouseState().ControlDown()) << "the X server did not take the key";
        ASSERT_TRUE(list->FindText("cherry", true, false, false));
    }
    // Row 0 was selected by hand, row 2 is the earlier hit and row 3 the new one, added because
    // Ctrl was down.
    EXPECT_EQ(Selected(), (std::vector<long>{0, 2, 3}));
    EXPECT_EQ(list->GetFocusedItem(), 3);
}

TEST_F(VmListViewTest, OneFindDialogAtATimeAndItsEventsReachTheList)
{
    FillFruit();
    EXPECT_TRUE(Key('F', true));
    wxFindReplaceDialog* dialog = list->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Find Text");
    EXPECT_TRUE(Key('F', true));
    ASSERT_TRUE(SendCommand(list, wxID_FIND));
    EXPECT_EQ(list->GetFindDialog(), dialog);
    EXPECT_EQ(OpenFindDialogs(), 1);

    // The dialog's own events, as its buttons send them.
    wxFindDialogEvent find(wxEVT_FIND, dialog->GetId());
    find.SetEventObject(dialog);
    find.SetFindString("apple");
    find.SetFlags(wxFR_DOWN);
    dialog->GetEventHandler()->ProcessEvent(find);
    EXPECT_EQ(list->GetFocusedItem(), 0);

    list->GetFindData().SetFindString("apple");
    list->GetFindData().SetFlags(wxFR_DOWN | wxFR_WHOLEWORD);
    wxFindDialogEvent next(wxEVT_FIND_NEXT, dialog->GetId());
    next.SetEventObject(dialog);
    // This event carries no text, so the list takes text and flags from its find data. Whole words
    // from row 0 lead to row 2, and F3 then skips "pineapple" in row 4 and stops at row 5.
    dialog->GetEventHandler()->ProcessEvent(next);
    EXPECT_EQ(list->GetFocusedItem(), 2) << "with the stored find data";
    EXPECT_TRUE(Key(WXK_F3));
    EXPECT_EQ(list->GetFocusedItem(), 5) << "F3 searches again";

    wxFindDialogEvent close(wxEVT_FIND_CLOSE, dialog->GetId());
    close.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(close);
    // The list forgets the dialog at once, while the window itself may go later, hence the polling
    // below.
    EXPECT_EQ(list->GetFindDialog(), nullptr);
    EXPECT_TRUE(Pump([] { return OpenFindDialogs() == 0; }));
    EXPECT_FALSE(Key(WXK_F3)) << "no dialog: passed on";

    list->ShowFindDialog();
    EXPECT_EQ(OpenFindDialogs(), 1);
}

TEST_F(VmListViewTest, AnOpenFindDialogGoesWithTheList)
{
    list->ShowFindDialog();
    ASSERT_EQ(OpenFindDialogs(), 1);
    list->Destroy();
    // A child window is deleted immediately, so the pointer is dead from here on. Teardown touches
    // just the frame.
    list = nullptr;
    EXPECT_TRUE(Pump([] { return OpenFindDialogs() == 0; }));
}

TEST_F(VmListViewTest, ContextMenuOffersTheListCommands)
{
    wxMenu menu;
    list->AppendContextMenuItems(&menu);
    struct Entry {
        int id;
        const char* label;
        const char* help;
        bool image;
    };
    const Entry expected[] = {
        {wxID_COPY, "&Copy\tCtrl+C", "Copy to clipboard", true},
        {wxID_SELECTALL, "Select &All\tCtrl+A", "", false},
        {wxID_REVERT, "&Unselect All\tCtrl+U", "", false},
        {wxID_SEPARATOR, "", "", false},
        {wxID_PRINT, "&Print\tCtrl+P", "Print", true},
        {wxID_PREVIEW, "Print Pre&view", "Print Preview", true},
        {wxID_PRINT_SETUP, "P&rint Setup", "", false},
        {wxID_SEPARATOR, "", "", false},
        {wxID_FIND, "&Find\tCtrl+F", "Find", true},
    };
    // The table is compared by position, so the counts must agree before the loop looks up items.
    ASSERT_EQ(menu.GetMenuItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(item->GetId(), expected[i].id);
        if (expected[i].id == wxID_SEPARATOR)
            continue;
        EXPECT_EQ(item->GetItemLabel(), expected[i].label);
        EXPECT_EQ(item->GetHelp(), expected[i].help);
        EXPECT_EQ(item->GetBitmapBundle().IsOk(), expected[i].image);
    }
    EXPECT_EQ(list->GetPageSetupData().GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_EQ(list->GetPageSetupData().GetMarginBottomRight(), wxPoint(15, 15));
    EXPECT_TRUE(list->GetFindData().GetFlags() & wxFR_DOWN);
}
