// The mask list editor on the real dialog: rows from the mask text and back, the nine buttons and
// when they are enabled, moves and removals with the row they leave selected, and rows made and
// changed through the file mask dialog.
#include "dialogs/IncludeExcludeDlg.h"

#include "DialogTestSupport.h"
#include "dialogs/IncludeExcludeMaskDlg.h"
#include "support/HelpRecorder.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace qmtest;

namespace {

// Opens the mask list dialog modally and compares its rows, selection and button states with
// tables of expected values. A mask goes into m_maskText before the dialog opens, the clicks
// happen while it is modal, and the joined text is read from m_maskText after OK. States are
// copied into locals before the closing click and compared afterwards. MaskDialogAnswer stands in
// for the nested one-mask dialog where only its result matters, and the last tests enter through
// EditMaskList. The order of the ids below fixes the digit positions in every enabled string and
// the order of the button labels.
const int kButtonIds[] = {
    wxID_ADD,  wxID_INDENT, wxID_PROPERTIES, wxID_REMOVE, IncludeExcludeDlg::ID_REMOVE_ALL,
    wxID_HOME, wxID_UP,     wxID_DOWN,       wxID_STOP};

// Converts to UTF-8 strings so that a whole list can be compared with a braced vector in one
// expectation. Empty rows are kept, since several cases count on seeing them.
std::vector<std::string> Rows(const IncludeExcludeDlg& dialog)
{
    std::vector<std::string> rows;
    for (const wxString& row : dialog.GetRows())
        rows.push_back(row.utf8_string());
    return rows;
}

// The enabled state of the nine buttons in their order, as "1" and "0".
std::string Enabled(IncludeExcludeDlg& dialog)
{
    // Position follows kButtonIds, so "111111100" means that Move Down and Make Last are off. Each
    // id must belong to a window of the dialog, because the lookup is dereferenced directly.
    std::string states;
    for (int id : kButtonIds)
        states += dialog.FindWindow(id)->IsEnabled() ? '1' : '0';
    return states;
}

// Sets the state of every row, not just the wanted one, so a row of -1 matches nothing and clears
// the selection. On an empty list the loop does not run.
void Select(IncludeExcludeDlg& dialog, long row)
{
    // The last argument of SetItemState limits the change to the selected bit; focus and other
    // state bits stay as they are.
    for (long i = 0; i < dialog.m_list->GetItemCount(); ++i)
        dialog.m_list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

// Returns a vector rather than one index, so that no selection shows as {} and an unwanted second
// selected row would show up too.
std::vector<long> SelectedRows(const IncludeExcludeDlg& dialog)
{
    std::vector<long> rows;
    // GetNextItem searches after the row it is given: -1 starts at the top, and a result of -1
    // ends the walk.
    for (long row = dialog.m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = dialog.m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Answers every file mask dialog with a result (the mask it should end with, or null for Cancel),
// recording the mask each was opened with; other dialogs are shown for real.
class MaskDialogAnswer {
public:
    // The lambda keeps this and the result pointer, not copies, so the object must stay where it
    // was built and the text must outlive it. The string literals in the tables do.
    explicit MaskDialogAnswer(const char* result)
        : m_answerer([this, result](wxDialog* dialog) {
              auto* mask = dynamic_cast<IncludeExcludeMaskDlg*>(dialog);
              if (!mask)
                  return int(wxID_NONE);
              // Recorded before the result is looked at, so a cancelled dialog counts as opened
              // too: "add cancelled" expects one entry, the empty mask.
              opened.push_back(mask->m_maskText.utf8_string());
              if (!result)
                  return int(wxID_CANCEL);
              // Written straight to the member, past the dialog's controls and their composing.
              // That is how a test can return an empty mask or one that holds ";".
              mask->m_maskText = wxString::FromUTF8(result);
              return int(wxID_OK);
          })
    {
    }
    // Declared before m_answerer, so it exists before the callback can run and is destroyed only
    // after the answerer is gone.
    std::vector<std::string> opened;

private:
    ModalAnswerer m_answerer;
};

// Opens the list over mask, runs action inside it and returns the dialog's result.
int OpenList(IncludeExcludeDlg& dialog, const wxString& mask, const std::function<void()>& action)
{
    // Has to come before the modal run: the dialog is already constructed here, so its rows can
    // only be built from this text when it opens.
    dialog.m_maskText = mask;
    return RunModal(dialog, action);
}

} // namespace

TEST(IncludeExcludeDlg, IsBuiltAsTheMaskButtonsOpenIt)
{
    ScopedTestConfig config;
    // Both scoped helpers are declared ahead of the dialog and so outlive it.
    ScopedHelp help;
    IncludeExcludeDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 10002);
    EXPECT_EQ(dialog.GetTitle(), "Include/Exclude Files and Directories");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetHelpText(), "131201");
    ASSERT_NE(dialog.GetToolTip(), nullptr);
    EXPECT_EQ(dialog.GetToolTip()->GetTip(), "Include/Exclude Files and Directories");
    // This style stops command events at the dialog instead of letting them travel on to a parent
    // window.
    EXPECT_TRUE(dialog.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_FALSE(dialog.GetWindowStyle() & wxRESIZE_BORDER);

    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(10004));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetName(), "listCtrl");
    EXPECT_TRUE(list->InReportView());
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    ASSERT_EQ(list->GetColumnCount(), 1);
    wxListItem column;
    // The mask names the fields GetColumn is asked to fill; both text and width are compared
    // below.
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    ASSERT_TRUE(list->GetColumn(0, column));
    EXPECT_EQ(column.GetText(), "Include/Exclude Masks");
    EXPECT_EQ(column.GetWidth(), 400);

    // Same order as kButtonIds, because the loop pairs the two by index. A button added to one
    // needs its entry at the same place in the other.
    const char* labels[] = {"Add",        "Insert",  "Edit",      "Remove",   "Remove All",
                            "Make First", "Move Up", "Move Down", "Make Last"};
    for (size_t i = 0; i < WXSIZEOF(kButtonIds); ++i) {
        SCOPED_TRACE(labels[i]);
        auto* button = dynamic_cast<wxBitmapButton*>(dialog.FindWindow(kButtonIds[i]));
        // An assertion rather than an expectation, since the following lines dereference the
        // button.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetName(), "button");
        EXPECT_TRUE(button->GetBitmap().IsOk()) << "every button shows its picture";
        EXPECT_EQ(button->GetHelpText(), labels[i]);
        ASSERT_NE(button->GetToolTip(), nullptr);
        EXPECT_EQ(button->GetToolTip()->GetTip(), labels[i]);
    }
    // Ties the named constant to its number; the other ids in the table are wxWidgets' own.
    EXPECT_EQ(dialog.FindWindow(IncludeExcludeDlg::ID_REMOVE_ALL)->GetId(), 10119);

    RunModal(dialog, [&] {
        Click(dialog.FindWindow(wxID_HELP));
        EXPECT_TRUE(dialog.IsModal());
    });
    // The section asked for is the number held in the dialog's help text, and one click gives
    // exactly one call.
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131201"});
}

TEST(IncludeExcludeDlg, RowsComeFromTheMaskTextAndOkJoinsThem)
{
    ScopedTestConfig config;
    // rows is what the open list shows and result is what OK leaves in m_maskText. They differ
    // where a row is empty: "*.txt;;*.hlp" shows three rows but is written back as "*.txt;*.hlp".
    // A single ";" at the end makes no row at all. Blanks, duplicates and the direction of
    // separators pass through unchanged.
    const struct {
        const char* mask;
        std::vector<std::string> rows;
        const char* result;
    } cases[] = {
        {"", {}, ""},
        {"*.txt;*.hlp", {"*.txt", "*.hlp"}, "*.txt;*.hlp"},
        {"*.txt;", {"*.txt"}, "*.txt"},
        {";*.txt", {"", "*.txt"}, "*.txt"},
        {"*.txt;;*.hlp", {"*.txt", "", "*.hlp"}, "*.txt;*.hlp"},
        {"*.txt;*.txt", {"*.txt", "*.txt"}, "*.txt;*.txt"},
        {" *.txt ; ~*.bak", {" *.txt ", " ~*.bak"}, " *.txt ; ~*.bak"},
        {"\\src\\*.c;~/*/obj/*/", {"\\src\\*.c", "~/*/obj/*/"}, "\\src\\*.c;~/*/obj/*/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        IncludeExcludeDlg dialog(nullptr);
        std::vector<std::string> rows;
        // Filled inside the action, while the dialog is still open and before OK ends it.
        std::vector<long> selected;
        std::string enabled;
        EXPECT_EQ(OpenList(dialog, c.mask,
                           [&] {
                               rows = Rows(dialog);
                               selected = SelectedRows(dialog);
                               enabled = Enabled(dialog);
                               Click(dialog.FindWindow(wxID_OK));
                           }),
                  wxID_OK);
        EXPECT_EQ(rows, c.rows);
        // The first row is selected, and every button is enabled until an operation says otherwise.
        EXPECT_EQ(selected, c.rows.empty() ? std::vector<long>{} : std::vector<long>{0});
        // Holds for the empty mask too: opening does not compute the states from the row count.
        EXPECT_EQ(enabled, "111111111");
        EXPECT_EQ(dialog.m_maskText, c.result);
    }
}

TEST(IncludeExcludeDlg, MovesAndRemovalsLeaveTheNamedRowSelected)
{
    ScopedTestConfig config;
    // A row of -1 means no selection. Rows, selection and states are those right after one click.
    // A moved row stays selected: Make Last on row 0 of "a;b;c" gives b, c, a with row 2 selected
    // and the two downward buttons off. A removal selects the same index, or the new last row if
    // that index is gone: removing row 2 of three selects row 1. Make Last on the last row still
    // updates the states, while Move Down there leaves all nine on.
    const struct {
        const char* name;
        const char* mask;
        long row; // selected before the button
        int button;
        std::vector<std::string> rows;
        std::vector<long> selected;
        const char* enabled; // add insert edit remove removeAll first up down last
    } cases[] = {
        {"make last on the first", "a;b;c", 0, wxID_STOP, {"b", "c", "a"}, {2}, "111111100"},
        {"make last on the last keeps the order", "a;b;c", 2, wxID_STOP, {"a", "b", "c"}, {2}, "111111100"},
        {"make last on the middle", "a;b;c", 1, wxID_STOP, {"a", "c", "b"}, {2}, "111111100"},
        {"move down on the first", "a;b;c", 0, wxID_DOWN, {"b", "a", "c"}, {1}, "111111111"},
        {"move down on the middle", "a;b;c", 1, wxID_DOWN, {"a", "c", "b"}, {2}, "111111100"},
        {"move down on the last does nothing", "a;b;c", 2, wxID_DOWN, {"a", "b", "c"}, {2}, "111111111"},
        {"move up on the middle", "a;b;c", 1, wxID_UP, {"b", "a", "c"}, {0}, "111110011"},
        {"move up on the last", "a;b;c", 2, wxID_UP, {"a", "c", "b"}, {1}, "111111111"},
        {"move up on the first does nothing", "a;b;c", 0, wxID_UP, {"a", "b", "c"}, {0}, "111111111"},
        {"make first on the last", "a;b;c", 2, wxID_HOME, {"c", "a", "b"}, {0}, "111110011"},
        {"make first on the first does nothing", "a;b;c", 0, wxID_HOME, {"a", "b", "c"}, {0}, "111111111"},
        {"remove the first", "a;b;c", 0, wxID_REMOVE, {"b", "c"}, {0}, "111110011"},
        {"remove the middle", "a;b;c", 1, wxID_REMOVE, {"a", "c"}, {1}, "111111100"},
        {"remove the last selects the row above", "a;b;c", 2, wxID_REMOVE, {"a", "b"}, {1}, "111111100"},
        {"remove the only row", "a", 0, wxID_REMOVE, {}, {}, "100000000"},
        {"remove all", "a;b;c", 1, IncludeExcludeDlg::ID_REMOVE_ALL, {}, {}, "100000000"},
        {"remove all on an empty list", "", -1, IncludeExcludeDlg::ID_REMOVE_ALL, {}, {}, "100000000"},
        {"a move keeps duplicates apart", "x;y;x", 0, wxID_STOP, {"y", "x", "x"}, {2}, "111111100"},
        // Without a selection the row buttons do nothing and leave the buttons as they were.
        {"remove without a selection", "a;b", -1, wxID_REMOVE, {"a", "b"}, {}, "111111111"},
        {"make last without a selection", "a;b", -1, wxID_STOP, {"a", "b"}, {}, "111111111"},
        {"make first without a selection", "a;b", -1, wxID_HOME, {"a", "b"}, {}, "111111111"},
        {"move up on an empty list", "", -1, wxID_UP, {}, {}, "111111111"},
        {"move down on an empty list", "", -1, wxID_DOWN, {}, {}, "111111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so the states start from all enabled and no earlier
        // operation shows through.
        IncludeExcludeDlg dialog(nullptr);
        std::vector<std::string> rows;
        std::vector<long> selected;
        std::string enabled;
        OpenList(dialog, c.mask, [&] {
            // Replaces the selection of row 0 made on opening; without this the -1 cases would act
            // on the first row.
            Select(dialog, c.row);
            Click(dialog.FindWindow(c.button));
            rows = Rows(dialog);
            selected = SelectedRows(dialog);
            enabled = Enabled(dialog);
            // Cancel is enough, as the joined text is not looked at here.
            Click(dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(IncludeExcludeDlg, ButtonStatesFollowOperationsNotTheSelection)
{
    ScopedTestConfig config;
    IncludeExcludeDlg dialog(nullptr);
    OpenList(dialog, "a;b;c", [&] {
        // Opening selected row 0, so this moves "a" to the end and leaves row 2 selected, which
        // turns off Move Down and Make Last.
        Click(dialog.FindWindow(wxID_STOP));
        EXPECT_EQ(Enabled(dialog), "111111100");
        // Choosing another row by hand does not recompute them...
        Select(dialog, 0);
        // States computed for row 0 would read "111110011" instead.
        EXPECT_EQ(Enabled(dialog), "111111100");
        // ...and an enabled button that does not apply to that row does nothing.
        Click(dialog.FindWindow(wxID_UP));
        // The order is still the one Make Last left, as row 0 has nothing above it to change
        // places with.
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"b", "c", "a"}));
        Click(dialog.FindWindow(wxID_CANCEL));
    });
}

TEST(IncludeExcludeDlg, RowsAreMadeAndChangedThroughTheFileMaskDialog)
{
    ScopedTestConfig config;
    // opened lists the masks the nested dialog was started with: {""} for a new row, the row's own
    // text for an edit, and {} when it must not appear. Insert puts the new row at the selected
    // index, so "n" at row 1 of "a;b" gives a, n, b. Cancel and an empty result change neither
    // rows nor states: a cancelled edit of row 0 keeps "111111111", where a completed one gives
    // "111110011".
    const struct {
        const char* name;
        const char* mask;
        long row;
        int button;
        const char* result; // of the file mask dialog; null: Cancel
        std::vector<std::string> opened;
        std::vector<std::string> rows;
        std::vector<long> selected;
        const char* enabled;
    } cases[] = {
        {"add appends and selects",
         "*.txt;*.hlp",
         0,
         wxID_ADD,
         "~*.bak",
         {""},
         {"*.txt", "*.hlp", "~*.bak"},
         {2},
         "111111100"},
        {"add to an empty list", "", -1, wxID_ADD, "*.c", {""}, {"*.c"}, {0}, "111110000"},
        {"add cancelled", "*.txt", 0, wxID_ADD, nullptr, {""}, {"*.txt"}, {0}, "111111111"},
        {"add with an empty result", "*.txt", 0, wxID_ADD, "", {""}, {"*.txt"}, {0}, "111111111"},
        {"insert before the selected row",
         "a;b",
         1,
         wxID_INDENT,
         "n",
         {""},
         {"a", "n", "b"},
         {1},
         "111111111"},
        {"insert before the first row", "a;b", 0, wxID_INDENT, "n", {""}, {"n", "a", "b"}, {0}, "111110011"},
        {"insert without a selection", "a;b", -1, wxID_INDENT, "n", {}, {"a", "b"}, {}, "111111111"},
        {"edit opens the row's text",
         "a;/docs/*.txt;c",
         1,
         wxID_PROPERTIES,
         "/src/*.txt",
         {"/docs/*.txt"},
         {"a", "/src/*.txt", "c"},
         {1},
         "111111111"},
        {"edit with an empty result keeps the row",
         "a;b",
         1,
         wxID_PROPERTIES,
         "",
         {"b"},
         {"a", "b"},
         {1},
         "111111111"},
        {"edit cancelled", "a;b", 0, wxID_PROPERTIES, nullptr, {"a"}, {"a", "b"}, {0}, "111111111"},
        {"edit an empty row", ";b", 0, wxID_PROPERTIES, "x", {""}, {"x", "b"}, {0}, "111110011"},
        {"edit without a selection", "a;b", -1, wxID_PROPERTIES, "x", {}, {"a", "b"}, {}, "111111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In place before the click that opens the nested dialog, and new for each case so that
        // opened starts empty.
        MaskDialogAnswer answer(c.result);
        IncludeExcludeDlg dialog(nullptr);
        std::vector<std::string> rows;
        std::vector<long> selected;
        std::string enabled;
        OpenList(dialog, c.mask, [&] {
            Select(dialog, c.row);
            Click(dialog.FindWindow(c.button));
            rows = Rows(dialog);
            selected = SelectedRows(dialog);
            enabled = Enabled(dialog);
            Click(dialog.FindWindow(wxID_CANCEL));
        });
        // Compared as a list, so a dialog opened twice or without need fails as well as one opened
        // with the wrong text.
        EXPECT_EQ(answer.opened, c.opened);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(IncludeExcludeDlg, DoubleClickEditsTheSelectedRow)
{
    ScopedTestConfig config;
    // One pass with a row to edit and one with nothing selected, where the double click must open
    // no dialog.
    for (long row : {1L, -1L}) {
        SCOPED_TRACE(row);
        MaskDialogAnswer answer("*.new");
        IncludeExcludeDlg dialog(nullptr);
        OpenList(dialog, "a;b", [&] {
            Select(dialog, row);
            // Carries no position, so the row that is edited comes from the selection and not from
            // the mouse.
            wxMouseEvent click(wxEVT_LEFT_DCLICK);
            click.SetEventObject(dialog.m_list);
            // ProcessEvent returns only after the handler has run, nested dialog included, so the
            // OK click below already sees the changed row.
            dialog.m_list->GetEventHandler()->ProcessEvent(click);
            Click(dialog.FindWindow(wxID_OK));
        });
        EXPECT_EQ(answer.opened, row == -1 ? std::vector<std::string>{} : std::vector<std::string>{"b"});
        // Row 1 is "b", so "a;b" turns into "a;*.new"; without a selection the text comes back as
        // it was.
        EXPECT_EQ(dialog.m_maskText, row == -1 ? "a;b" : "a;*.new");
    }
}

TEST(IncludeExcludeDlg, TheFileMaskDialogsOwnResultBecomesTheRow)
{
    ScopedTestConfig config;
    // The nested dialog is shown for real and filled as a user would fill it.
    ModalAnswerer answer([](wxDialog* dialog) {
        auto* mask = dynamic_cast<IncludeExcludeMaskDlg*>(dialog);
        if (mask) {
            // Queued rather than run at once: the callback is called before the dialog is up, and
            // CallAfter holds the work until the event loop runs.
            mask->CallAfter([mask] {
                EXPECT_EQ(mask->m_folderCtrl->GetValue(), "/docs/");
                mask->m_exclude->SetValue(true);
                mask->m_folderCtrl->SetValue("\\old\\");
                mask->m_subfoldersBox->SetValue(true);
                mask->m_filesCtrl->SetValue("");
                Click(mask->FindWindow(wxID_OK));
            });
        }
        return int(wxID_NONE);
    });
    wxString mask = "*.*;/docs/*.txt";
    // Only compared with null afterwards, to prove that the list dialog was really opened.
    IncludeExcludeDlg* shown = nullptr;
    // Two answerers are active together. Each acts on its own dialog type and returns wxID_NONE
    // for everything, so both dialogs are shown for real.
    ModalAnswerer list([&](wxDialog* dialog) {
        if (auto* editor = dynamic_cast<IncludeExcludeDlg*>(dialog)) {
            shown = editor;
            editor->CallAfter([editor] {
                Select(*editor, 1);
                // This click returns only when the nested dialog has closed, so the OK after it
                // joins the edited row.
                Click(editor->FindWindow(wxID_PROPERTIES));
                Click(editor->FindWindow(wxID_OK));
            });
        }
        return int(wxID_NONE);
    });
    EXPECT_TRUE(EditMaskList(nullptr, mask));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(mask, "*.*;~/old/*/*");
}

TEST(IncludeExcludeDlg, EditMaskListTakesTheListOnlyOnOk)
{
    ScopedTestConfig config;
    // The same edits are made in both passes; only the closing button differs.
    const struct {
        int button;
        bool changed;
    } cases[] = {{wxID_OK, true}, {wxID_CANCEL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MaskDialogAnswer added("*.c;*.h");
        ModalAnswerer list([&](wxDialog* dialog) {
            if (auto* editor = dynamic_cast<IncludeExcludeDlg*>(dialog)) {
                editor->CallAfter([editor, &c] {
                    // Row 0 is selected on opening, so this removes "*.txt" and leaves an empty
                    // row and "~*.bak". Add then appends "*.c;*.h", and joining drops the empty
                    // row.
                    Click(editor->FindWindow(wxID_REMOVE));
                    Click(editor->FindWindow(wxID_ADD));
                    Click(editor->FindWindow(c.button));
                });
            }
            return int(wxID_NONE);
        });
        // The doubled and the final ";" would be lost in any joining, so finding them after Cancel
        // shows that the text was not rewritten.
        wxString mask = "*.txt;;~*.bak;";
        // The return value tells the caller whether the list was accepted, and it must agree with
        // what happened to the mask.
        EXPECT_EQ(EditMaskList(nullptr, mask), c.changed);
        // A row holding ";" goes into the list as it is and comes back as two rows next time.
        EXPECT_EQ(mask, c.changed ? "~*.bak;*.c;*.h" : "*.txt;;~*.bak;");
    }
}
