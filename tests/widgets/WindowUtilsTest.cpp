// The shared window helpers on real controls: configuration writes only on change, the extra
// accelerators, and fitting a one-column list.
#include "support/GuiTestSupport.h"
#include "widgets/WindowUtils.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <algorithm>

using namespace qmtest;

// Checks the window helpers against a test config, real accelerator tables and live list controls.
// The config test runs tables of cached and new values through WriteConfigIfChanged and compares
// the return value, the updated cache and the stored entry. The accelerator tests first query a
// built table with handmade key events, then simulate typing, which needs a shown frame with the
// focus. The list test fits a column in several sizes and reads back its width and row states.
// Tests that need a window create their own frame, so no controls are shared between them.
TEST(WindowUtils, CurrentYearText)
{
    EXPECT_EQ(wxString::Format("%d", wxDateTime::Now().GetYear()), CurrentYearText());
    EXPECT_EQ(4u, CurrentYearText().length());
}

TEST(WindowUtils, WriteConfigIfChangedWritesOnlyWhatChanged)
{
    ScopedTestConfig scoped;
    wxFileConfig& config = scoped.Config();

    const struct {
        const char* what;
        wxString cached, value;
        bool written;
    } strings[] = {
        {"equal", "Alpha", "Alpha", false}, {"case only", "alpha", "Alpha", true},
        {"from empty", "", "x", true},      {"to empty", "x", "", true},
        {"both empty", "", "", false},      {"trailing blank", "a", "a ", true},
    };
    // Shared by the three tables, so keys run S0 to S5, I6 to I10 and B11 to B14. A fresh key for
    // each case lets HasEntry tell whether that very call wrote.
    int n = 0;
    for (const auto& c : strings) {
        const wxString key = wxString::Format("S%d", n++);
        // A modifiable copy, because the helper must bring the cache up to the new value.
        wxString cached = c.cached;
        EXPECT_EQ(c.written, WriteConfigIfChanged(config, key, cached, c.value)) << c.what;
        EXPECT_EQ(c.value, cached) << c.what;
        EXPECT_EQ(c.written, config.HasEntry(key)) << c.what;
        if (c.written) {
            EXPECT_EQ(c.value, config.Read(key, "unset")) << c.what;
        }
    }

    const struct {
        int cached, value;
        bool written;
    } ints[] = {{5, 5, false}, {5, 6, true}, {0, -1, true}, {-7, -7, false}, {0, 0, false}};
    for (const auto& c : ints) {
        const wxString key = wxString::Format("I%d", n++);
        int cached = c.cached;
        EXPECT_EQ(c.written, WriteConfigIfChanged(config, key, cached, c.value))
            << c.cached << "->" << c.value;
        EXPECT_EQ(c.value, cached);
        EXPECT_EQ(c.written, config.HasEntry(key));
        if (c.written) {
            // The default 12345 is in no row, so a missing entry cannot pass as the expected
            // number.
            EXPECT_EQ(c.value, config.ReadLong(key, 12345));
        }
    }

    const struct {
        bool cached, value, written;
    } bools[] = {{true, true, false}, {false, false, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : bools) {
        const wxString key = wxString::Format("B%d", n++);
        bool cached = c.cached;
        EXPECT_EQ(c.written, WriteConfigIfChanged(config, key, cached, c.value))
            << c.cached << "->" << c.value;
        EXPECT_EQ(c.value, cached);
        EXPECT_EQ(c.written, config.HasEntry(key));
        if (c.written) {
            // The default is the opposite of the expected value, so a missing entry fails for true
            // and false alike.
            EXPECT_EQ(c.value, config.ReadBool(key, !c.value));
        }
    }

    // The cached value decides, not what the file holds: a dialog confirmed unchanged rewrites nothing.
    config.Write("Kept", "from elsewhere");
    wxString cached = "mine";
    EXPECT_FALSE(WriteConfigIfChanged(config, "Kept", cached, "mine"));
    EXPECT_EQ("from elsewhere", config.Read("Kept"));
    // The cache still holds "mine" after the skipped call, so "new" differs and replaces the
    // foreign entry.
    EXPECT_TRUE(WriteConfigIfChanged(config, "Kept", cached, "new"));
    EXPECT_NE(scoped.FileText().find("Kept=new"), std::string::npos);
}

namespace {

// Builds a key-down event by hand, so a table can be asked for its command without focus or
// typing.
wxKeyEvent KeyDown(int key, bool control, bool alt)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_controlDown = control;
    event.m_altDown = alt;
    return event;
}

} // namespace

TEST(WindowUtils, AcceleratorTableHoldsExactlyTheEntries)
{
    AcceleratorEntryArray entries;
    entries.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'F', 5042));
    entries.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'H', 5045));
    // The second argument is a number of copies: Q fills indexes 2 and 3, which makes four
    // entries.
    entries.Add(wxAcceleratorEntry(wxACCEL_CTRL, 'Q', 6000), 2);
    EXPECT_EQ(4u, entries.GetCount());
    EXPECT_EQ(6000, entries[3].GetCommand());
    // Removes two entries from index 2, both copies of Q, and leaves F and H for the table.
    entries.RemoveAt(2, 2);

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "accelerators");
    BuildAcceleratorTable(frame, entries);
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
    EXPECT_EQ(5042, table->GetCommand(KeyDown('F', true, true)));
    EXPECT_EQ(5045, table->GetCommand(KeyDown('H', true, true)));
    // Modifiers must match in full: Ctrl+F without Alt finds nothing, which GetCommand reports as
    // -1.
    EXPECT_EQ(-1, table->GetCommand(KeyDown('F', true, false)));
    EXPECT_EQ(-1, table->GetCommand(KeyDown('Q', true, false)));

    // Building again replaces the table; an empty array leaves no accelerator.
    entries.Clear();
    BuildAcceleratorTable(frame, entries);
    EXPECT_EQ(-1, frame->GetAcceleratorTable()->GetCommand(KeyDown('F', true, true)));
    frame->Destroy();
}

// Through the toolkit: Ctrl+Alt+F typed into a frame reaches its command 5042.
TEST(WindowUtils, CtrlAltFSendsItsCommand)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "accelerators", wxDefaultPosition, wxSize(300, 200));
    wxButton* button = new wxButton(frame, wxID_ANY, "focus");
    int received = 0;
    // Bound to 5042 alone, so the command of the H entry would not be counted.
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++received; }, 5042);
    AcceleratorEntryArray entries;
    entries.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'F', 5042));
    entries.Add(wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_ALT, 'H', 5045));
    BuildAcceleratorTable(frame, entries);
    frame->Show();
    frame->Raise();
    button->SetFocus();
    // Simulated keys go to whichever window has the focus, so the test stops here rather than type
    // elsewhere.
    ASSERT_TRUE(Pump([&] { return button->HasFocus(); }, 3000)) << "the frame needs the focus";

    wxUIActionSimulator sim;
    sim.Char('F', wxMOD_CONTROL | wxMOD_ALT);
    // The keystroke arrives through the event queue, so the count is awaited, not read at once.
    EXPECT_TRUE(Pump([&] { return received == 1; }));
    frame->Destroy();
}

TEST(WindowUtils, FitListCtrlColumnTable)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(500, 400));
    // GetMetric gives -1 for an unknown metric; clamping to 0 then expects the full client width.
    const int scrollBar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, frame));

    // The last size forces the clamp at zero: with a 17 pixel scroll bar the list is 9 wide, and 9
    // - 17 is negative, so the expected column width is 0.
    const struct {
        const char* what;
        int rows;
        wxSize size;
        bool fitted;
    } cases[] = {
        {"no rows", 0, wxSize(300, 200), false},
        {"one row", 1, wxSize(300, 200), true},
        {"more rows than fit", 200, wxSize(260, 120), true},
        {"narrower than a scroll bar", 3, wxSize(scrollBar / 2 + 1, 120), true},
    };
    for (const auto& c : cases) {
        wxListCtrl* list =
            new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, c.size, wxLC_REPORT | wxLC_NO_HEADER);
        list->InsertColumn(0, "name", wxLIST_FORMAT_LEFT, 77);
        for (int i = 0; i < c.rows; ++i)
            list->InsertItem(i, wxString::Format("row %d", i));
        // Selects another row first where there are at least three, so row 0 must be selected
        // despite an existing selection.
        if (c.rows > 2)
            list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

        FitListCtrlColumn(list);
        if (c.fitted) {
            // One scroll bar width is subtracted even when the rows fit: a client width of 296 and
            // a 17 pixel bar give 279.
            EXPECT_EQ(std::max(0, list->GetClientSize().GetWidth() - scrollBar), list->GetColumnWidth(0))
                << c.what;
            const long both = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
            // The mask asks for both states and equality requires both, so row 0 must be selected
            // and focused.
            EXPECT_EQ(both, list->GetItemState(0, both)) << c.what;
        } else {
            // Without rows the column keeps its starting width of 77.
            EXPECT_EQ(77, list->GetColumnWidth(0)) << c.what;
            EXPECT_EQ(0, list->GetSelectedItemCount()) << c.what;
        }
        list->Destroy();
    }
    frame->Destroy();
}
