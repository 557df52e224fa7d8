// The text view: the edit menu's states, its commands, find with the dialog, Ctrl+F and F3, and the hit
// marker.
#include "support/GuiTestSupport.h"
#include "support/ScreenLock.h"
#include "widgets/VmStc.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <map>

using namespace qmtest;

namespace {

// Checks the text view by building its edit menu, sending it commands and keys, and handing search
// events straight to DoFind, then reading back the text, the menu states and the selection.
// Selections are pairs of byte offsets, so the expected numbers follow from the UTF-8 length of
// the text; U8 turns byte literals into strings for that purpose. Most state belongs to one test's
// frame, but the clipboard and the screen are shared, so tests plant their own clipboard text, and
// those that read pixels or press real keys hold a ScreenLock.
wxString U8(const char* s)
{
    return wxString::FromUTF8(s);
}

class StcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "text view", wxDefaultPosition, wxSize(500, 300));
        stc = new VmStc(frame, 10047, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_SUNKEN,
                        "stcwindow");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(stc, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The frame is not shown yet, so the layout is forced to give the view its size before a
        // test asks for positions.
        frame->Layout();
    }
    void TearDown() override
    {
        frame->Destroy();
        // Selecting text offers it to other programs as the primary selection, an offer the toolkit keeps
        // until the process ends; withdrawn here so the leak checker sees nothing left over.
        wxTheClipboard->UsePrimarySelection(true);
        // Clearing needs an opened clipboard. If it cannot be opened, the offer is left as it is.
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        // The choice of selection is kept in the one global clipboard object, so it is put back
        // for the tests that use the ordinary clipboard.
        wxTheClipboard->UsePrimarySelection(false);
    }

    // Enabled state of each item of the edit menu, by command.
    std::map<int, bool> MenuStates()
    {
        // The states are a snapshot taken when the menu is built, so a test must call this again
        // after each change of text, selection or clipboard.
        wxMenu menu;
        EXPECT_TRUE(stc->BuildContextMenu(menu));
        // Looking up an absent command in this map gives false, the same as a disabled one. That
        // each command is present is checked by the test of the menu's order.
        std::map<int, bool> states;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                states[item->GetId()] = item->IsEnabled();
        return states;
    }

    void Key(int code, bool control)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(stc);
        key.m_keyCode = code;
        key.m_controlDown = control;
        stc->GetEventHandler()->ProcessEvent(key);
    }

    // Flags of 0 mean upwards, ignoring case and matching parts of words. No dialog is involved.
    bool Find(const wxString& text, int flags)
    {
        wxFindDialogEvent event(wxEVT_FIND, stc->GetId());
        event.SetFindString(text);
        event.SetFlags(flags);
        return stc->DoFind(event);
    }

    // Start and end in bytes, the smaller first; equal numbers mean a bare caret with nothing
    // selected.
    std::pair<int, int> Selection() const { return {stc->GetSelectionStart(), stc->GetSelectionEnd()}; }

    static void SetClipboardText(const wxString& text)
    {
        wxClipboardLocker clipboard;
        ASSERT_FALSE(!clipboard);
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }

    int OpenFindDialogs() const
    {
        int n = 0;
        // A closed dialog stays among the top-level windows until its deferred deletion, so those
        // pending are left out.
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsKindOf(wxCLASSINFO(wxFindReplaceDialog)) && !wxPendingDelete.Member(w))
                ++n;
        return n;
    }

    wxFrame* frame = nullptr;
    VmStc* stc = nullptr;
};

using Sel = std::pair<int, int>;

} // namespace

TEST_F(StcTest, MenuOrderLabelsAndHelp)
{
    // Paste asks the clipboard's owner what it holds: let that be this test, never another one.
    SetClipboardText("own");
    wxMenu menu;
    stc->BuildContextMenu(menu);
    struct Item {
        int id;
        const char* label;
        const char* help;
    } expected[] = {
        {wxID_UNDO, "&Undo", "Undo last action"},
        {wxID_REDO, "&Redo", "Redo last action"},
        {wxID_SEPARATOR, "", ""},
        {wxID_CUT, "Cu&t", "Cut selection"},
        {wxID_COPY, "&Copy", "Copy selection"},
        {wxID_PASTE, "&Paste", "Paste selection"},
        {wxID_DELETE, "Delete", "Delete selection"},
        {wxID_SEPARATOR, "", ""},
        {wxID_SELECTALL, "Select all", "Select all"},
        {wxID_SEPARATOR, "", ""},
        {wxID_FIND, "&Find", nullptr}, // the toolkit gives stock commands a help text of its own
    };
    // Stops the test on a mismatch, since the loop below looks up each row of the table by its
    // position in the menu.
    ASSERT_EQ(menu.GetMenuItemCount(), WXSIZEOF(expected));
    for (size_t i = 0; i < WXSIZEOF(expected); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        if (expected[i].id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(item->GetId(), expected[i].id) << i;
        EXPECT_EQ(item->GetItemLabel(), expected[i].label) << i;
        // A null help text means that the help is not compared.
        if (expected[i].help) {
            EXPECT_EQ(item->GetHelp(), expected[i].help) << i;
        }
    }
}

TEST_F(StcTest, ReadOnlyViewEnablesOnlyCopySelectAllAndFind)
{
    // The text goes in first, because a read-only document refuses changes from the program as
    // well.
    stc->SetText("hello world");
    stc->SetReadOnly(true);
    // With text on offer, a disabled Paste can come only from the view being read-only.
    SetClipboardText("something to paste");
    auto states = MenuStates();
    EXPECT_FALSE(states[wxID_UNDO]);
    EXPECT_FALSE(states[wxID_REDO]);
    EXPECT_FALSE(states[wxID_CUT]);
    EXPECT_FALSE(states[wxID_COPY]) << "nothing selected";
    EXPECT_FALSE(states[wxID_PASTE]) << "a read-only view cannot paste";
    EXPECT_FALSE(states[wxID_DELETE]);
    EXPECT_TRUE(states[wxID_SELECTALL]);
    EXPECT_TRUE(states[wxID_FIND]);

    stc->SetSelection(0, 5);
    states = MenuStates();
    EXPECT_TRUE(states[wxID_COPY]);
    EXPECT_FALSE(states[wxID_CUT]);
    EXPECT_FALSE(states[wxID_DELETE]);

    // The commands refuse too, whatever the menu showed.
    SendCommand(stc, wxID_DELETE);
    SendCommand(stc, wxID_CUT);
    SendCommand(stc, wxID_PASTE);
    EXPECT_EQ(stc->GetText(), "hello world");
    SendCommand(stc, wxID_SELECTALL);
    EXPECT_EQ(Selection(), Sel(0, 11));
}

TEST_F(StcTest, EditableViewFollowsUndoRedoSelectionAndClipboard)
{
    stc->SetText("one two");
    // Setting the text is itself an undoable step. Without this, Undo would be enabled from the
    // start.
    stc->EmptyUndoBuffer();
    SetClipboardText("pasted");
    auto states = MenuStates();
    EXPECT_FALSE(states[wxID_UNDO]);
    EXPECT_FALSE(states[wxID_REDO]);
    EXPECT_FALSE(states[wxID_CUT]);
    EXPECT_FALSE(states[wxID_COPY]);
    EXPECT_TRUE(states[wxID_PASTE]);
    EXPECT_FALSE(states[wxID_DELETE]);

    // AddText inserts at the caret, so the caret is moved to the end first.
    stc->GotoPos(stc->GetLength());
    stc->AddText(" three");
    states = MenuStates();
    EXPECT_TRUE(states[wxID_UNDO]);
    EXPECT_FALSE(states[wxID_REDO]) << "something to undo, nothing to redo";

    SendCommand(stc, wxID_UNDO);
    EXPECT_EQ(stc->GetText(), "one two");
    states = MenuStates();
    EXPECT_TRUE(states[wxID_REDO]);
    SendCommand(stc, wxID_REDO);
    EXPECT_EQ(stc->GetText(), "one two three");

    stc->SetSelection(4, 8); // "two "
    states = MenuStates();
    EXPECT_TRUE(states[wxID_CUT]);
    EXPECT_TRUE(states[wxID_COPY]);
    EXPECT_TRUE(states[wxID_DELETE]);
    // Bytes 4 to 8 of "one two three" are "two " with its trailing space, which leaves "one
    // three".
    SendCommand(stc, wxID_DELETE);
    EXPECT_EQ(stc->GetText(), "one three");

    stc->SetSelection(0, 4);
    SendCommand(stc, wxID_CUT);
    EXPECT_EQ(stc->GetText(), "three");
    stc->GotoPos(stc->GetLength());
    // Pasting "one " rather than "pasted" shows that Cut replaced the clipboard text planted at
    // the start.
    SendCommand(stc, wxID_PASTE);
    EXPECT_EQ(stc->GetText(), "threeone ");
}

TEST_F(StcTest, FindsForwardAndBackwardWithoutWrapping)
{
    // The words stand at 0 to 3, 4 to 7, 8 to 11 and 12 to 15. A downward search starts at the end
    // of the selection, so a hit is not found twice.
    stc->SetText("one two one two");
    EXPECT_TRUE(Find("two", wxFR_DOWN));
    EXPECT_EQ(Selection(), Sel(4, 7));
    EXPECT_TRUE(Find("two", wxFR_DOWN));
    EXPECT_EQ(Selection(), Sel(12, 15));
    EXPECT_FALSE(Find("two", wxFR_DOWN));
    EXPECT_EQ(Selection(), Sel(15, 15)) << "a forward search collapses the selection to its end";

    // The failed search left a bare caret at 15. Selecting the last word again makes the upward
    // search start before it, at 12.
    stc->SetSelection(12, 15);
    EXPECT_TRUE(Find("one", 0));
    EXPECT_EQ(Selection(), Sel(8, 11));
    EXPECT_TRUE(Find("one", 0));
    EXPECT_EQ(Selection(), Sel(0, 3));
    EXPECT_FALSE(Find("one", 0));

    stc->SetText("Word words word");
    stc->SetSelection(0, 0);
    // "Word" at 0 fails on case and "words" at 5 is not a whole word, which leaves 11 to 15.
    // Without the case flag the first word matches.
    EXPECT_TRUE(Find("word", wxFR_DOWN | wxFR_WHOLEWORD | wxFR_MATCHCASE));
    EXPECT_EQ(Selection(), Sel(11, 15));
    stc->SetSelection(0, 0);
    EXPECT_TRUE(Find("word", wxFR_DOWN | wxFR_WHOLEWORD));
    EXPECT_EQ(Selection(), Sel(0, 4));
}

TEST_F(StcTest, FindSelectsTheWholeMatchInBytes)
{
    // Positions count UTF-8 bytes: "é" takes two of them.
    stc->SetText(U8("caf\xc3\xa9 and \xc3\xa9t\xc3\xa9"));
    EXPECT_TRUE(Find(U8("\xc3\xa9"), wxFR_DOWN | wxFR_MATCHCASE));
    // "caf" takes bytes 0 to 2 and the accented letter bytes 3 and 4, so the end lies at 5.
    // Counting characters would give 4.
    EXPECT_EQ(Selection(), Sel(3, 5));
    EXPECT_EQ(stc->GetSelectedText(), U8("\xc3\xa9"));
    EXPECT_TRUE(Find(U8("\xc3\xa9t\xc3\xa9"), wxFR_DOWN));
    EXPECT_EQ(stc->GetSelectedText(), U8("\xc3\xa9t\xc3\xa9"));

    // Ignoring case, a match can be longer in bytes than the text looked for: the Kelvin sign (three bytes)
    // folds to "k" (one byte), and the whole sign is selected.
    stc->SetText(U8("oo \xe2\x84\xaam"));
    stc->SetSelection(0, 0);
    EXPECT_TRUE(Find("km", wxFR_DOWN));
    // "oo " ends at 3, the sign takes 3 to 6 and "m" ends at 7: four bytes selected for a text of
    // two. An end computed from the length of the search text would cut the sign apart.
    EXPECT_EQ(Selection(), Sel(3, 7));
    EXPECT_EQ(stc->GetSelectedText(), U8("\xe2\x84\xaam"));

    // And shorter: "É" (two bytes) found by "é" is the same length, but "ſ" (two bytes) found by "s" is not.
    stc->SetText(U8("x \xc5\xbft"));
    stc->SetSelection(0, 0);
    EXPECT_TRUE(Find("ST", wxFR_DOWN));
    // The match is three bytes long, from 2 to 5, for a search text of two.
    EXPECT_EQ(stc->GetSelectedText(), U8("\xc5\xbft"));
}

TEST_F(StcTest, CtrlFOpensOneDialogAndF3FindsAgain)
{
    stc->SetText(U8("\xc3\xa9t\xc3\xa9 one \xc3\xa9t\xc3\xa9 two \xc3\xa9t\xc3\xa9"));
    stc->SetSelection(0, 0);
    // Dialogs are counted relative to this number, so one left over from elsewhere does not upset
    // the test.
    const int before = OpenFindDialogs();

    Key(WXK_F3, false);
    wxFindReplaceDialog* dialog = stc->GetFindDialog();
    ASSERT_NE(dialog, nullptr) << "F3 before any search opens the dialog";
    EXPECT_EQ(dialog->GetTitle(), "Find Text");
    EXPECT_EQ(dialog->FindWindow(wxID_REPLACE), nullptr) << "a find-only dialog";
    Key('F', true);
    SendCommand(stc, wxID_FIND);
    EXPECT_EQ(stc->GetFindDialog(), dialog);
    EXPECT_EQ(OpenFindDialogs(), before + 1);
    // Without Ctrl the letter must not affect the dialog that is open.
    Key('F', false);
    EXPECT_EQ(stc->GetFindDialog(), dialog);

    // The user types a text with an accent into the dialog and presses Find, twice.
    wxTextCtrl* field = nullptr;
    // The text field has no known id here, so the first text control among the dialog's direct
    // children is taken.
    for (wxWindow* child : dialog->GetChildren())
        if (!field && child->IsKindOf(wxCLASSINFO(wxTextCtrl)))
            field = static_cast<wxTextCtrl*>(child);
    ASSERT_NE(field, nullptr);
    field->SetValue(U8("\xc3\x89T\xc3\x89"));
    wxCommandEvent press(wxEVT_BUTTON, wxID_FIND);
    press.SetEventObject(dialog->FindWindow(wxID_FIND));
    dialog->GetEventHandler()->ProcessEvent(press);
    // The accented word is five bytes long and stands at 0, 10 and 20. The capitals typed match it
    // because the dialog starts out ignoring case and searching down.
    EXPECT_EQ(Selection(), Sel(0, 5));
    dialog->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(Selection(), Sel(10, 15));

    // F3 goes on in the same direction without the dialog.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(stc->GetFindDialog(), nullptr);
    // Unlike the first F3 above, there is now a text to search for, so the key searches and opens
    // nothing.
    Key(WXK_F3, false);
    EXPECT_EQ(Selection(), Sel(20, 25));
    EXPECT_EQ(stc->GetFindDialog(), nullptr);
    Key(WXK_F3, false);
    EXPECT_EQ(Selection(), Sel(25, 25)) << "no wrapping around";
    EXPECT_EQ(stc->GetFindDialog(), nullptr);
}

TEST_F(StcTest, KeyboardMenuOpensAtTheCaret)
{
    frame->Show();
    stc->SetText("first line\nsecond line\nthird line");
    // The first line with its line end takes 11 bytes, so 15 lies four characters into the second
    // line.
    stc->GotoPos(15);
    PumpFor(20);
    const wxPoint caret = stc->PointFromPosition(15);
    // A context menu event from the keyboard carries the default position instead of a point, so
    // the caret's place is used.
    EXPECT_EQ(stc->GetContextMenuPoint(wxDefaultPosition), caret);
    const wxPoint outside = stc->ClientToScreen(wxPoint(-20, -20));
    EXPECT_EQ(stc->GetContextMenuPoint(outside), caret);
    const wxPoint inside = stc->ClientToScreen(wxPoint(30, 10));
    // The argument is in screen coordinates, the result in those of the view.
    EXPECT_EQ(stc->GetContextMenuPoint(inside), wxPoint(30, 10));
}

TEST_F(StcTest, HitMarkerShowsInItsMargin)
{
    EXPECT_EQ(stc->GetMarginType(1), wxSTC_MARGIN_SYMBOL);
    EXPECT_EQ(stc->GetMarginWidth(1), 16);
    // The mask has one bit for each marker number: 16 is 1 << 4, so this margin shows marker 4
    // alone. The width of 16 above is in pixels and unrelated.
    EXPECT_EQ(stc->GetMarginMask(1), 16);
    EXPECT_EQ(stc->GetMarkerSymbolDefined(4), wxSTC_MARK_CIRCLE);

    // Away from where other tests' windows open, and alone on the screen while its pixels are read.
    ScreenLock screen;
    frame->SetSize(760, 700, 500, 300);
    frame->Show();
    stc->SetText("one\ntwo\nthree\nfour");
    // With margin 0 closed up, margin 1 begins at x = 0, where the pixels are read below.
    stc->SetMarginWidth(0, 0);
    // Lines count from 0, so the marker goes beside "three".
    stc->MarkerAdd(2, 4);
    stc->Refresh();
    stc->Update();
    // The painted window has to reach the screen before its pixels are copied.
    PumpFor(100);

    // What the screen shows of the margin beside line 2.
    const int top = stc->PointFromPosition(stc->PositionFromLine(2)).y;
    const int height = stc->TextHeight(2);
    wxBitmap shot(16, height);
    {
        wxClientDC screen(stc);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, 16, height, &screen, 0, top);
    }
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    EXPECT_TRUE(HasColour(shot.ConvertToImage(), highlight, wxRect(), 24));
    // The unmarked line above serves as a control: it shows that the highlight colour comes from
    // the marker and not from the margin's background.
    wxBitmap plain(16, height);
    {
        wxClientDC screen(stc);
        wxMemoryDC memory(plain);
        memory.Blit(0, 0, 16, height, &screen, 0, stc->PointFromPosition(stc->PositionFromLine(1)).y);
    }
    EXPECT_FALSE(HasColour(plain.ConvertToImage(), highlight, wxRect(), 24)) << "only the marked line";
}

TEST_F(StcTest, RealKeysOpenTheFindDialog)
{
    ScreenLock screen;
    stc->SetText("text");
    frame->Show();
    frame->Raise();
    // The condition tells when the key has taken effect, as a real key press arrives through the
    // event loop and not within the call.
    EXPECT_TRUE(PressKey(
        stc, 'f', [&] { return stc->GetFindDialog() != nullptr; }, wxMOD_CONTROL));
    EXPECT_EQ(stc->GetText(), "text") << "Ctrl+F is no typing";
}
