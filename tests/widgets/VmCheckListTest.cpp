// The check list: copying every row, the find rule, doubled ampersands, one find dialog, colours.
#include "support/GuiTestSupport.h"
#include "support/ScreenLock.h"
#include "widgets/ColorScheme.h"
#include "widgets/ListFind.h"
#include "widgets/VmCheckList.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <vector>

using namespace qmtest;

namespace {

// The tables below hold raw UTF-8 bytes. They are decoded explicitly, because wxString's implicit
// conversion from const char* goes by the current locale and could turn the same bytes into other
// characters.
wxString U8(const char* s)
{
    return wxString::FromUTF8(s);
}

// Row and text stay plain char pointers so that a failing case can be streamed into the message
// byte for byte; U8 converts them just before the call.
struct RowCase {
    const char* row;
    const char* text;
    bool matchCase;
    bool wholeWord;
    bool matches;
};

} // namespace

// Some literals are split after an escape, as in "\xc3\xa9" "ab", because a hex escape swallows
// all hex digits that follow it and both a and b are hex digits. Joined into one literal, the row
// would no longer hold the intended bytes.
TEST(ListFindRule, RowTable)
{
    // clang-format off
    const RowCase cases[] = {
        {"xabab", "ab", false, true, false}, // every occurrence sits inside a word
        {"x ab", "ab", false, true, true},
        {"ab_c", "ab", false, true, false}, // "_" belongs to words
        {"ab.c", "ab", false, true, true},
        {"ab1", "ab", false, true, false}, // so do digits
        {"1ab", "ab", false, true, false},
        {"ab", "ab", false, true, true},      // the row's start and end bound words
        {"abab ab", "ab", false, true, true}, // a later occurrence in the same row counts
        {"\xc3\xa9" "ab", "ab", false, true, false}, // letters of every script belong to words
        {"\xe2\x80\x94" "ab" "\xe2\x80\x94", "ab", false, true, true},
        {"xabcx", "ABC", false, false, true},
        {"xabcx", "ABC", true, false, false},
        {"xABCx", "ABC", true, false, true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", false, false, true}, // the program's own fold
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true, false, false},
        {"X AB Y", "ab", false, true, true},
        {"nothing here", "ab", false, false, false},
        {"anything", "", false, false, false}, // an empty text finds nothing
    };
    // clang-format on
    for (const RowCase& c : cases) {
        // A fresh query for each case, so no flag carries over from the one before.
        ListFindQuery query;
        query.text = U8(c.text);
        query.matchCase = c.matchCase;
        query.wholeWord = c.wholeWord;
        EXPECT_EQ(ListRowMatches(U8(c.row), query), c.matches)
            << "row '" << c.row << "' text '" << c.text << "' case " << c.matchCase << " word "
            << c.wholeWord;
    }
}

TEST(ListFindRule, DirectionStartAndNoWrap)
{
    // Rows 0 and 2 match, rows 1 and 3 do not, which leaves a gap to step over in both directions.
    const std::vector<wxString> rows = {"ab one", "two", "ab three", "four"};
    // FindListRow asks for row texts through this callback, so the search order can be tested
    // without building a control. The index is not range-checked here.
    auto text = [&](int i) { return rows[size_t(i)]; };
    struct Case {
        int selected;
        bool down;
        int expected;
    } cases[] = {
        {-1, true, 0},  // down with nothing selected starts at the first row
        {0, true, 2},   // the selected row itself is skipped
        {2, true, -1},  // no wrapping around to row 0
        {3, true, -1},  // from the last row down: nothing, although earlier rows match
        {-1, false, 2}, // up with nothing selected starts at the last row
        {2, false, 0},  {0, false, -1},
    };
    for (const Case& c : cases) {
        // The case and whole-word flags keep their defaults. The expected rows hold with either
        // setting, since "ab" stands in rows 0 and 2 as a separate lower-case word.
        ListFindQuery query;
        query.text = "ab";
        query.down = c.down;
        EXPECT_EQ(FindListRow(int(rows.size()), c.selected, query, text), c.expected)
            << "selected " << c.selected << " down " << c.down;
    }
    // The count passed is 0 although the vector still holds matching rows: the count alone bounds
    // the search, and the answer is -1.
    ListFindQuery query;
    query.text = "ab";
    EXPECT_EQ(FindListRow(0, -1, query, text), -1);
}

namespace {

// Each test gets its own frame and list. The frame stays hidden unless a test shows it, since most
// checks hand events straight to the list.
class CheckListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "check list", wxDefaultPosition, wxSize(300, 300));
        list = new VmCheckList(frame, 10117, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "listBox");
    }
    // Destroying the frame also destroys its child windows, so neither the list nor the extra
    // lists that tests create under the frame are deleted by hand. A top-level window is deleted
    // later, from the event loop.
    void TearDown() override { frame->Destroy(); }

    // Builds a key-down event and runs it through the list's handlers at once. Neither focus nor a
    // visible window is needed, and the effect can be checked right after the call.
    void Key(int code, bool control)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(list);
        key.m_keyCode = code;
        key.m_controlDown = control;
        list->GetEventHandler()->ProcessEvent(key);
    }

    static wxString ClipboardText()
    {
        wxClipboardLocker clipboard;
        wxTextDataObject data;
        if (!clipboard || !wxTheClipboard->GetData(data))
            return "<none>";
        return data.GetText();
    }

    // A failed assertion returns from this helper alone; the calling test carries on.
    static void SetClipboardText(const wxString& text)
    {
        wxClipboardLocker clipboard;
        // wxClipboardLocker offers just operator!, hence the double negative.
        ASSERT_FALSE(!clipboard);
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }

    int OpenFindDialogs() const
    {
        int n = 0;
        // A destroyed dialog stays in the top-level list until the event loop deletes it, so
        // dialogs already waiting for deletion are left out of the count.
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsKindOf(wxCLASSINFO(wxFindReplaceDialog)) && !wxPendingDelete.Member(w))
                ++n;
        return n;
    }

    wxFrame* frame = nullptr;
    VmCheckList* list = nullptr;
};

} // namespace

TEST_F(CheckListTest, CopiesEveryRowWithCrLf)
{
    for (const char* row : {"r1", "r2", "r3"})
        list->Append(row);
    // One box is checked and no row is selected: the copy must depend on neither, and the last row
    // gets its line end as well.
    list->Check(1);
    ASSERT_EQ(list->GetSelection(), wxNOT_FOUND);
    Key('C', true);
    EXPECT_EQ(ClipboardText(), "r1\r\nr2\r\nr3\r\n");

    // Overwriting the clipboard first proves that the next copy really happened; otherwise the
    // earlier result would still be there to satisfy the check.
    SetClipboardText("other");
    list->SetSelection(2);
    Key('c', true); // the small letter as well
    EXPECT_EQ(ClipboardText(), "r1\r\nr2\r\nr3\r\n");

    SetClipboardText("other");
    Key('C', false);
    EXPECT_EQ(ClipboardText(), "other") << "C alone is typing, not copying";
    EXPECT_TRUE(SendCommand(list, VmCheckList::ID_COPY));
    EXPECT_EQ(ClipboardText(), "r1\r\nr2\r\nr3\r\n");
}

// Copying from an empty list must not replace the clipboard with an empty text.
TEST_F(CheckListTest, AnEmptyListLeavesTheClipboardAlone)
{
    SetClipboardText("kept");
    Key('C', true);
    EXPECT_EQ(ClipboardText(), "kept");
}

TEST_F(CheckListTest, DoubledAmpersandsShowOnce)
{
    // Append, Insert, SetString and both constructors are covered, as rows can enter by each.
    // Insert at 0 pushes "a & b" to index 1. Each pair becomes one ampersand, so four in a row
    // leave two.
    list->Append("a && b");
    list->Insert("first && only", 0);
    list->Append("single & stays");
    list->SetString(2, "set &&&& twice");
    EXPECT_EQ(list->GetString(0), "first & only");
    EXPECT_EQ(list->GetString(1), "a & b");
    EXPECT_EQ(list->GetString(2), "set && twice");

    const wxString choices[] = {"x && y"};
    auto* built = new VmCheckList(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, choices);
    EXPECT_EQ(built->GetString(0), "x & y");
    wxArrayString array;
    array.push_back("p && q");
    auto* fromArray = new VmCheckList(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, array);
    EXPECT_EQ(fromArray->GetString(0), "p & q");

    // Copy and find work on the shown text.
    EXPECT_TRUE(list->FindItem("a & b", true, false, false));
    EXPECT_EQ(list->GetSelection(), 1);
}

TEST_F(CheckListTest, FindSelectsWithoutWrapping)
{
    for (const char* row : {"x ab", "xabab", "ab_c", "ab.c", "XABCX"})
        list->Append(row);
    // The arguments after the text are down, match case and whole word. With nothing selected the
    // search begins at row 0, and "x ab" matches there.
    EXPECT_TRUE(list->FindItem("ab", true, false, true));
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_TRUE(list->FindItem("ab", true, false, true));
    EXPECT_EQ(list->GetSelection(), 3) << "xabab and ab_c are no whole words";
    // From row 3 just "XABCX" remains, where "ab" sits inside a word.
    EXPECT_FALSE(list->FindItem("ab", true, false, true));
    EXPECT_EQ(list->GetSelection(), 3) << "a failed find keeps the selection";
    EXPECT_TRUE(list->FindItem("abc", true, false, false));
    EXPECT_EQ(list->GetSelection(), 4);
    EXPECT_FALSE(list->FindItem("abc", true, true, false)) << "no wrapping, and the case must match";
    // Upwards from row 4 the first candidate is row 3, "ab.c", where the dot ends the word.
    EXPECT_TRUE(list->FindItem("ab", false, false, true));
    EXPECT_EQ(list->GetSelection(), 3);
}

TEST_F(CheckListTest, OneFindDialogAndF3FindsAgain)
{
    for (const char* row : {"alpha", "beta", "alpha two", "gamma"})
        list->Append(row);
    Key(WXK_F3, false);
    EXPECT_EQ(list->GetFindDialog(), nullptr) << "F3 without a dialog does nothing of ours";
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);

    // Counting relative to this value keeps find dialogs left by other tests from upsetting the
    // result.
    const int before = OpenFindDialogs();
    Key('F', true);
    wxFindReplaceDialog* dialog = list->GetFindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Find Text");
    Key('F', true);
    EXPECT_TRUE(SendCommand(list, VmCheckList::ID_FIND));
    EXPECT_EQ(list->GetFindDialog(), dialog);
    EXPECT_EQ(OpenFindDialogs(), before + 1);

    // The user types a text into the dialog and presses Find.
    wxTextCtrl* field = nullptr;
    // Takes the first text control among the dialog's direct children, so the test relies on a
    // dialog built from wx child windows.
    for (wxWindow* child : dialog->GetChildren())
        if (!field && child->IsKindOf(wxCLASSINFO(wxTextCtrl)))
            field = static_cast<wxTextCtrl*>(child);
    ASSERT_NE(field, nullptr);
    field->SetValue("alpha");
    // Sends the button event to the dialog itself, as a click would; the search has run by the
    // time ProcessEvent returns.
    wxCommandEvent press(wxEVT_BUTTON, wxID_FIND);
    press.SetEventObject(dialog->FindWindow(wxID_FIND));
    dialog->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(list->GetFindData().GetFindString(), "alpha");

    // F3 repeats the stored text from the selected row: "beta" is passed over and "alpha two" at
    // row 2 is taken. The second F3 finds nothing below and leaves row 2 selected.
    Key(WXK_F3, false);
    EXPECT_EQ(list->GetSelection(), 2);
    Key(WXK_F3, false);
    EXPECT_EQ(list->GetSelection(), 2) << "no wrapping around";

    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->GetEventHandler()->ProcessEvent(close);
    // The list forgets the dialog as soon as it closes, before any further events are pumped.
    // Otherwise the next Ctrl+F would reach for a dialog about to be deleted.
    EXPECT_EQ(list->GetFindDialog(), nullptr);
    PumpFor(20);
    Key('F', true);
    EXPECT_NE(list->GetFindDialog(), nullptr) << "after closing, Ctrl+F opens a new one";
}

TEST_F(CheckListTest, ContextMenuHasCopyAndFind)
{
    wxMenu menu;
    list->BuildContextMenu(menu);
    // Asserted rather than expected, because FindItemByPosition gives null for a missing item and
    // the lines below dereference it.
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    const wxMenuItem* copy = menu.FindItemByPosition(0);
    const wxMenuItem* find = menu.FindItemByPosition(1);
    EXPECT_EQ(copy->GetId(), 19906);
    EXPECT_EQ(copy->GetItemLabel(), "&Copy");
    EXPECT_EQ(copy->GetHelp(), "Copy to clipboard");
    EXPECT_EQ(find->GetId(), 19907);
    EXPECT_EQ(find->GetItemLabel(), "&Find");
    EXPECT_EQ(find->GetHelp(), "Find");
    EXPECT_TRUE(copy->GetBitmapBundle().IsOk());
    EXPECT_TRUE(find->GetBitmapBundle().IsOk());
}

TEST_F(CheckListTest, TakesTheSchemesColours)
{
    CColorScheme& scheme = ColorScheme();
    // The scheme is shared with other tests, so its three settings are saved here and put back at
    // the end. The checks between are EXPECTs, which do not leave the test early and skip the
    // restoring.
    const bool saved = scheme.UseSystemColours();
    const wxColour window = scheme.GetWindowColourSetting();
    const wxColour text = scheme.GetTextColourSetting();
    scheme.SetUseSystemColours(false);
    scheme.SetWindowColour(wxColour(0x20, 0x30, 0x40));
    scheme.SetTextColour(wxColour(0xE0, 0xD0, 0xC0));
    auto* coloured = new VmCheckList(frame, wxID_ANY);
    EXPECT_EQ(coloured->GetBackgroundColour(), wxColour(0x20, 0x30, 0x40));
    EXPECT_EQ(coloured->GetForegroundColour(), wxColour(0xE0, 0xD0, 0xC0));

    // The custom colours are still set, yet a list built now must show the system's. A new list is
    // created after each change because the test looks at the colours a list starts with.
    scheme.SetUseSystemColours(true);
    auto* system = new VmCheckList(frame, wxID_ANY);
    EXPECT_EQ(system->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(system->GetForegroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));

    scheme.SetUseSystemColours(saved);
    scheme.SetWindowColour(window);
    scheme.SetTextColour(text);
}

// The keys reach the list through the toolkit, ahead of the list's own key bindings.
TEST_F(CheckListTest, RealKeysOpenTheFindDialog)
{
    ScreenLock screen;
    list->Append("row");
    frame->Show();
    frame->Raise();
    // The condition watches for the dialog itself, so the test passes when Ctrl+F has had its
    // effect, not merely when the key was sent.
    EXPECT_TRUE(PressKey(
        list, 'f', [&] { return list->GetFindDialog() != nullptr; }, wxMOD_CONTROL));
}
