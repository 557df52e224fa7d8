// What a screen reader reads in the dialogs: every picture button by its tooltip, every radio button
// whose text is a label beside it by that label, and the lists drawn by the toolkit's generic list by
// the item the user is on. Read back from GTK's accessibility objects with each dialog shown.
#include "FavoriteFolder.h"
#include "dialogs/FileOperations.h"
#include "dialogs/IncludeExcludeDlg.h"
#include "dialogs/IncludeExcludeMaskDlg.h"
#include "dialogs/MultipleLines.h"
#include "dialogs/OrgFavsDlg.h"
#include "dialogs/ScriptDlg.h"
#include "dialogs/SelFavsDlg.h"
#include "dialogs/ViewContextDlg.h"
#include "support/AccessibleNames.h"
#include "support/GuiTestSupport.h"
#include "widgets/VmListView.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

using namespace qmtest;

namespace {

// Tallies of what CheckNames really compared. The callers hold them against fixed numbers, because
// a walk that found no button at all would otherwise pass without testing anything.
struct Counts {
    int pictureButtons = 0;
    int radios = 0;
};

// Every picture button and every radio button without text of the shown dialog, with the name a screen
// reader reads for it.
Counts CheckNames(wxWindow* dialog)
{
    Counts counts;
    // A return inside this callback, whether written out or made by a failed ASSERT, leaves the
    // callback for the current window only and not CheckNames itself, so the counts still come
    // back to the caller.
    WalkChildren(dialog, [&](wxWindow* window) {
        if (auto* button = wxDynamicCast(window, wxBitmapButton)) {
            // Counted before the tooltip is asserted, so a button without one shows up as that
            // failure and not also as a wrong count.
            ++counts.pictureButtons;
            ASSERT_TRUE(button->GetToolTip()) << "a picture button without a tooltip";
            // A disabled button cannot take the focus; its name is on its own widget all the same.
            const std::string name =
                button->IsEnabled() ? FocusedAccessibleName(button) : AtkName(button->m_widget);
            EXPECT_EQ(name, button->GetToolTip()->GetTip().ToStdString());
        } else if (auto* radio = wxDynamicCast(window, wxRadioButton)) {
            // A radio button with text of its own is passed over uncounted; the expected radio
            // numbers cover only those that borrow a neighbouring label.
            if (!radio->GetLabel().empty())
                return;
            ++counts.radios;
            const wxString label = LabelAfter(radio);
            // Without this check a missing label and a missing name would compare equal as two
            // empty strings, and the next line would pass.
            EXPECT_FALSE(label.empty());
            EXPECT_EQ(FocusedAccessibleName(radio), label.ToStdString());
        }
    });
    return counts;
}

// Shows the dialog modeless (names are read from focused widgets, which needs a shown window), checks
// it and destroys it.
Counts ShowAndCheck(wxDialog* dialog)
{
    dialog->Show();
    PumpFor(50);
    const Counts counts = CheckNames(dialog);
    dialog->Destroy();
    // Destroy() on a top-level window only schedules the deletion; pumping lets it happen before
    // the next dialog is built.
    PumpFor(20);
    return counts;
}

} // namespace

TEST(AccessibleNames, PictureButtonsAndRadioButtonsWithoutTextAreNamed)
{
    ScopedTestConfig config;
    // Each row holds a function that builds the dialog, not the dialog, so a dialog comes into
    // being only at its turn in the loop and after the test configuration is in place.
    struct Case {
        const char* what;
        std::function<wxDialog*()> make;
        int pictureButtons, radios;
    } cases[] = {
        {"String Pairs", [] { return new ScriptDlg(nullptr); }, 9, 0},
        {"Include/Exclude Files and Directories", [] { return new IncludeExcludeDlg(nullptr); }, 9, 0},
        {"View Context", [] { return new ViewContextDlg(nullptr); }, 4, 0},
        {"Multiple Lines", [] { return new MultipleLines(nullptr); }, 1, 0},
        {"File Mask", [] { return new IncludeExcludeMaskDlg(nullptr); }, 0, 4},
        {"File Operations",
         [] {
             auto* dialog = new FileOperations(nullptr, FileOperations::kId, "File Operations");
             wxArrayString files;
             files.Add("/data/a.txt");
             dialog->SetFiles(files);
             return dialog;
         },
         0, 3},
    };
    for (const Case& c : cases) {
        // Names the dialog in every failure below, including those raised inside CheckNames, which
        // does not know which case it serves.
        SCOPED_TRACE(c.what);
        const Counts counts = ShowAndCheck(c.make());
        EXPECT_EQ(counts.pictureButtons, c.pictureButtons) << "picture buttons checked";
        EXPECT_EQ(counts.radios, c.radios) << "radio buttons checked";
    }
}

// The names themselves, whatever the tooltips say.
TEST(AccessibleNames, ThePictureButtonsSayWhatTheyDo)
{
    ScopedTestConfig config;
    using Names = std::vector<std::pair<int, std::string>>;
    // Shared by the two dialogs with the same row of list buttons; its nine entries match the nine
    // picture buttons the test above counts for each of them. Buttons are found by window id, so
    // their order here does not matter.
    const Names listButtons = {
        {wxID_ADD, "Add"},       {wxID_INDENT, "Insert"},       {wxID_PROPERTIES, "Edit"},
        {wxID_REMOVE, "Remove"}, {ID_REMOVE_ALL, "Remove All"}, {wxID_HOME, "Make First"},
        {wxID_UP, "Move Up"},    {wxID_DOWN, "Move Down"},      {wxID_STOP, "Make Last"}};
    struct Case {
        const char* what;
        std::function<wxDialog*()> make;
        Names names;
    } cases[] = {
        {"String Pairs", [] { return new ScriptDlg(nullptr); }, listButtons},
        {"Include/Exclude Files and Directories", [] { return new IncludeExcludeDlg(nullptr); }, listButtons},
        {"View Context",
         [] { return new ViewContextDlg(nullptr); },
         {{wxID_PREFERENCES, "Options"},
          {wxID_HOME, "Selected hit"},
          {ID_VIEW_CONTEXT_PREVIOUS, "Previous"},
          {ID_VIEW_CONTEXT_NEXT, "Next"}}},
        {"Multiple Lines",
         [] { return new MultipleLines(nullptr); },
         {{ID_MULTIPLE_LINES_PASTE, "Paste Text"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxDialog* dialog = c.make();
        dialog->Show();
        PumpFor(50);
        for (const auto& [id, name] : c.names) {
            SCOPED_TRACE(name);
            // The cast gives null both for an id that is not in the dialog and for a control of
            // another class, so the assertion below covers both.
            auto* button = wxDynamicCast(dialog->FindWindow(id), wxBitmapButton);
            ASSERT_TRUE(button);
            // Read from the button's own widget without giving it the focus, so enabled and
            // disabled buttons are treated alike.
            EXPECT_EQ(AtkName(button->m_widget), name);
        }
        dialog->Destroy();
        PumpFor(20);
    }
}

TEST(AccessibleNames, TheFavoritesAndFileListsAreNamedByTheItemTheUserIsOn)
{
    ScopedTestConfig config;
    // Declared before the cases because their lambdas capture it by reference and call Pattern()
    // only when the loop builds the dialog.
    FavoriteFolder folder;
    for (const char* name : {"alpha", "beta", "gamma"})
        folder.Favorite(name);
    // The make and list functions of a row belong together: list casts the dialog statically to
    // the class that make created, so pairing it with another dialog would be undefined behaviour.
    struct Case {
        const char* what;
        std::function<wxDialog*()> make;
        std::function<wxListCtrl*(wxDialog*)> list;
        std::string first, second;
    } cases[] = {
        {"Organize Favorites",
         [&] {
             auto* dialog = new OrgFavsDlg(nullptr);
             dialog->m_pattern = folder.Pattern();
             return dialog;
         },
         [](wxDialog* d) { return static_cast<OrgFavsDlg*>(d)->GetList(); }, "alpha", "beta"},
        {"Select Favorites",
         [&] {
             auto* dialog = new SelFavsDlg(nullptr);
             dialog->m_pattern = folder.Pattern();
             return dialog;
         },
         [](wxDialog* d) { return static_cast<SelFavsDlg*>(d)->GetList(); }, "alpha", "beta"},
        {"File Operations",
         [] {
             auto* dialog = new FileOperations(nullptr, FileOperations::kId, "File Operations");
             wxArrayString files;
             files.Add("/data/one.txt");
             files.Add("/data/two.txt");
             dialog->SetFiles(files);
             return dialog;
         },
         [](wxDialog* d) { return static_cast<FileOperations*>(d)->GetList(); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxDialog* dialog = c.make();
        dialog->InitDialog();
        dialog->Show();
        PumpFor(50);
        wxListCtrl* list = c.list(dialog);
        // Rows 0 and 1 are both read below.
        ASSERT_GE(list->GetItemCount(), 2);
        // The expected name, built from the list itself: the non-empty cells of the row joined by
        // a comma and a space. Cells "a", "" and "b" give "a, b", and a row with the single cell
        // "alpha" gives "alpha".
        auto rowText = [&](long item) {
            wxString text;
            for (int column = 0; column < list->GetColumnCount(); ++column) {
                const wxString cell = list->GetItemText(item, column);
                if (!cell.empty())
                    text += (text.empty() ? "" : ", ") + cell;
            }
            return text.ToStdString();
        };
        // Puts the user on row 0 whatever the dialog chose on opening, so that one press of Down
        // must lead to row 1.
        list->SetItemState(0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                           wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
        PumpFor(30);
        const std::string first = FocusedAccessibleName(list);
        EXPECT_EQ(first, rowText(0));
        // Comparing with the row alone would accept a wrong text shown in both places; a case that
        // gives a literal is held to that as well.
        if (!c.first.empty())
            EXPECT_EQ(first, c.first);
        // The user moves on with the keyboard; the name follows.
        wxUIActionSimulator keys;
        // The simulator sends its key to whichever window has the keyboard focus, so the dialog is
        // raised, the list focused and the events pumped before the key is pressed.
        dialog->Raise();
        list->SetFocus();
        PumpFor(30);
        keys.Char(WXK_DOWN);
        // The key arrives through the event loop, so the test waits up to three seconds for it.
        // The search from -1 returns the first focused row, or -1 if there is none.
        EXPECT_TRUE(
            Pump([&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) == 1; }, 3000));
        PumpFor(30);
        // Compared with row 1 even if the wait above ran out, so a lost key press also shows which
        // name was read.
        const std::string second = FocusedAccessibleName(list);
        EXPECT_EQ(second, rowText(1));
        if (!c.second.empty())
            EXPECT_EQ(second, c.second);
        dialog->Destroy();
        PumpFor(20);
    }
}
