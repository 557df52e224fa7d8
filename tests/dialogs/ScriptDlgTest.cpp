// The String Pairs dialog on its check list and buttons (rows, check marks, the pair editor behind Add,
// Insert, Edit and a double click, the moves, Remove), and the String Pairs command around it: copies in,
// the edited pairs and the marker out on OK, nothing changed on Cancel.
#include "dialogs/ScriptDlg.h"

#include "DialogTestSupport.h"
#include "dialogs/StringPairsDlg.h"
#include "support/HelpRecorder.h"
#include "widgets/VmCheckList.h"

#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>

#include <memory>
#include <string>
#include <vector>

using namespace qmtest;

namespace {

// Two groups of tests share these helpers. The ScriptDlg group opens the dialog without a modal
// loop through OpenDialog, changes it with Press, SelectRow and ToggleRow, and compares the
// outcome as short strings from Rows and Enabled. The ScriptDlgCommand group calls EditStringPairs
// through CommandSession, which runs a test's steps inside the real modal loop and then ends it
// with a chosen result. Pair editors are answered by code in place of a user, so an answerer must
// be alive before a button that opens one is pressed. The marker below goes into the command and
// is expected back in both texts after OK.
const wxString kMarker = "<><><>...\t";

// Sets the three values that the row text and the check mark depend on; the others keep what
// CStringPair gives a new object. The caller owns the pair.
std::unique_ptr<CStringPair> MakePair(const wxString& search, const wxString& replace, bool ignored = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = replace;
    pair->ignored = ignored;
    return pair;
}

// Three pairs as a user might keep them; the second is left out of runs.
CStringPairArray SamplePairs()
{
    // Row 1 is the ignored one and holds ampersands, so it shows both an unchecked row and whether
    // an "&" gets lost or doubled. The repeat count and the comment of row 2 appear in no row
    // text, so they reveal a copy or an edit that drops values.
    CStringPairArray pairs;
    pairs.push_back(MakePair("colour", "color"));
    pairs.push_back(MakePair("Tom & Jerry", "T&J", true));
    pairs.push_back(MakePair("2023", "2024"));
    pairs[2]->repeatCount = 3;
    pairs[2]->comment = "year";
    return pairs;
}

// The list as it shows: row texts and check marks, "text[x]" or "text[ ]", joined by ";".
std::string Rows(VmCheckList* list)
{
    std::string rows;
    // The separator goes in front of a row unless it is the first, so an empty list gives an empty
    // string.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rows += (i ? ";" : "") + list->GetString(i).ToStdString() + (list->IsChecked(i) ? "[x]" : "[ ]");
    return rows;
}

// Which of the nine buttons are enabled, Add first: '1' or '0'.
std::string Enabled(ScriptDlg& dlg)
{
    std::string flags;
    // The order fixes what each digit means: Add, Insert, Edit, Remove, Remove All, Make First,
    // Move Up, Move Down, Make Last. "111111100" is therefore a last row, with the two moves
    // towards the end off. The casts give the braced list a single element type, without which the
    // loop does not compile.
    for (int id : {int(wxID_ADD), int(wxID_INDENT), int(wxID_PROPERTIES), int(wxID_REMOVE), ID_REMOVE_ALL,
                   int(wxID_HOME), int(wxID_UP), int(wxID_DOWN), int(wxID_STOP)})
        flags += dlg.GetEditor().GetButton(id)->IsEnabled() ? '1' : '0';
    return flags;
}

// Selects nothing itself: the button acts on the row the list has selected, which is row 0 just
// after opening on a filled list.
void Press(ScriptDlg& dlg, int id)
{
    Click(dlg.GetEditor().GetButton(id));
}

// The user picks a row: the list selects it and reports the selection.
void SelectRow(ScriptDlg& dlg, int row)
{
    VmCheckList* list = dlg.GetList();
    // Setting the selection from code sends no event in wxWidgets, so the event is built and sent
    // by hand below. Without it the dialog would not hear of the new row.
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

// The user clicks a row's check box: the box changes, then the list reports it.
void ToggleRow(ScriptDlg& dlg, int row)
{
    VmCheckList* list = dlg.GetList();
    // The box has to change before the event goes out: the event carries the row number but not
    // the new state, which a handler must read from the list. The selection is left as it was.
    list->Check(unsigned(row), !list->IsChecked(unsigned(row)));
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

// Answers the pair editor: `fill` may change its values, then it ends with `result`. Counts the editors.
struct EditorAnswer {
    int result = wxID_OK;
    // May stay empty; the editor then ends with the values it was opened with.
    std::function<void(StringPairsDlg&)> fill;
    int opened = 0;
    std::vector<std::string> seenSearch; // the search text each editor was opened with

    // The answerer keeps a pointer to this object, so the EditorAnswer must outlive it. The tests
    // see to that by declaring the answer first and holding the answerer in an inner block.
    ModalAnswerer Answerer()
    {
        return ModalAnswerer([this](wxDialog* dialog) {
            auto* editor = dynamic_cast<StringPairsDlg*>(dialog);
            // Another kind of dialog fails the test and is cancelled, so the run goes on instead
            // of waiting in a modal loop.
            if (!editor) {
                ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle();
                return int(wxID_CANCEL);
            }
            ++opened;
            // Recorded before `fill` runs, so this is the text the dialog handed to the editor and
            // not the one the test puts in.
            seenSearch.push_back(editor->m_searchText.ToStdString());
            if (fill)
                fill(*editor);
            // The editor is not shown for this answer, so `fill` writes to its m_ members and not
            // to its controls.
            return result;
        });
    }
};

// A dialog opened on the sample pairs (or on `pairs`), as ShowModal would open it.
struct OpenDialog {
    explicit OpenDialog(CStringPairArray pairs = SamplePairs())
    {
        // The pairs go in first because InitDialog builds the rows from them. InitDialog does the
        // set-up that ShowModal would do before its loop, so the list and the buttons can be used
        // without one.
        dlg.SetPairs(std::move(pairs));
        dlg.InitDialog();
    }
    ~OpenDialog() { dlg.Destroy(); }
    // This initializer runs before the constructor's body, so the dialog exists there although the
    // member comes last. It lives on the heap because Destroy deletes a wxWidgets window itself; a
    // dialog on the stack would be freed twice.
    ScriptDlg& dlg = *new ScriptDlg(nullptr);
};

} // namespace

TEST(ScriptDlg, OpensWithOneCheckedRowPerPairInUseAndTheFirstSelected)
{
    ScopedTestConfig config;
    ScopedHelp help;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    EXPECT_EQ(dlg.GetId(), 10116);
    EXPECT_EQ(dlg.GetList()->GetId(), 10117);
    EXPECT_EQ(dlg.GetTitle(), "String Pairs");
    EXPECT_EQ(dlg.GetHelpText(), "132615");
    EXPECT_TRUE(dlg.HasFlag(wxRESIZE_BORDER));
    // Each "&" shows once.
    EXPECT_EQ(Rows(dlg.GetList()), "colour | color[x];Tom & Jerry | T&J[ ];2023 | 2024[x]");
    // Row 0 of three can only move down, so digits six and seven, Make First and Move Up, are 0 in
    // the next check.
    EXPECT_EQ(dlg.GetList()->GetSelection(), 0);
    EXPECT_EQ(Enabled(dlg), "111110011");

    // The Help button must arrive at the recording controller with the same number that
    // GetHelpText returned above.
    Click(dlg.FindWindow(wxID_HELP));
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 132615"});

    // The empty array is passed explicitly, since OpenDialog without an argument takes the sample
    // pairs.
    OpenDialog empty{CStringPairArray()};
    EXPECT_EQ(empty.dlg.GetList()->GetCount(), 0u);
    EXPECT_EQ(Enabled(empty.dlg), "100000000") << "only Add";
}

TEST(ScriptDlg, ButtonsCarryTheirNamesAndTheirImages)
{
    ScopedTestConfig config;
    ScopedHelp help;
    OpenDialog open;
    const struct {
        int id;
        const char* name;
        // Whether the help text repeats the name; the four moves are expected to have an empty
        // one.
        bool help;
    } buttons[] = {
        {wxID_ADD, "Add", true},       {wxID_INDENT, "Insert", true},       {wxID_PROPERTIES, "Edit", true},
        {wxID_REMOVE, "Remove", true}, {ID_REMOVE_ALL, "Remove All", true}, {wxID_HOME, "Make First", false},
        {wxID_UP, "Move Up", false},   {wxID_DOWN, "Move Down", false},     {wxID_STOP, "Make Last", false},
    };
    // Starting at -1 lets the first button sit at x = 0 and still pass the strict comparison.
    int previousX = -1;
    for (const auto& b : buttons) {
        wxBitmapButton* button = open.dlg.GetEditor().GetButton(b.id);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->GetToolTipText(), b.name);
        EXPECT_EQ(button->GetHelpText(), b.help ? b.name : "") << b.name;
        EXPECT_TRUE(button->GetBitmapLabel().IsOk()) << b.name;
        EXPECT_TRUE(button->GetLabel().empty()) << b.name;
        EXPECT_GT(button->GetPosition().x, previousX) << b.name << " is right of the one before";
        previousX = button->GetPosition().x;
    }
}

TEST(ScriptDlg, SelectingARowSetsTheButtons)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    // Row 1 has neighbours on both sides, so it turns everything on. Row 2 then switches off Move
    // Down and Make Last, and the return to row 0 shows that a button switched off by one
    // selection comes back with another.
    SelectRow(dlg, 1);
    EXPECT_EQ(Enabled(dlg), "111111111");
    SelectRow(dlg, 2);
    EXPECT_EQ(Enabled(dlg), "111111100");
    SelectRow(dlg, 0);
    EXPECT_EQ(Enabled(dlg), "111110011");
}

TEST(ScriptDlg, AddAppendsACheckedPairWithTheEditorsValues)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    ToggleRow(dlg, 0); // unchecked rows do not make a new pair unchecked
    EditorAnswer answer;
    answer.fill = [](StringPairsDlg& editor) {
        editor.m_searchText = "a&&b";
        editor.m_replaceText = "c";
        editor.m_wholeWord = true;
        editor.m_comment = "new";
    };
    {
        // Lives just for the press. While it exists it answers the editor that Add opens; without
        // it the press would wait for a user.
        ModalAnswerer answerer = answer.Answerer();
        Press(dlg, wxID_ADD);
    }
    EXPECT_EQ(answer.opened, 1);
    EXPECT_EQ(answer.seenSearch.at(0), "") << "a new pair starts empty";
    // The typed "a&&b" keeps both ampersands in its row: the text is shown as stored and not read
    // as a shortcut mark. Row 0 stays unchecked from the toggle above, while the new row is
    // checked.
    EXPECT_EQ(Rows(dlg.GetList()), "colour | color[ ];Tom & Jerry | T&J[ ];2023 | 2024[x];a&&b | c[x]");
    // The new pair is selected at index 3, the last of four, which is why Move Down and Make Last
    // are off in the next check.
    EXPECT_EQ(dlg.GetList()->GetSelection(), 3);
    EXPECT_EQ(Enabled(dlg), "111111100");
    const CStringPair& added = dlg.GetEditor().Model().At(3);
    EXPECT_FALSE(added.caseSensitive) << "the editor's switch, not a new pair's own default";
    EXPECT_TRUE(added.wholeWord);
    EXPECT_FALSE(added.ignored);
    // The fill does not touch the repeat count, so a new pair has 1.
    EXPECT_EQ(added.repeatCount, 1);
    EXPECT_EQ(added.comment, "new");
}

TEST(ScriptDlg, InsertPutsACheckedPairBeforeTheSelectedOne)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    SelectRow(dlg, 1);
    EditorAnswer answer;
    answer.fill = [](StringPairsDlg& editor) {
        editor.m_searchText = "x";
        editor.m_caseSensitive = true;
    };
    {
        ModalAnswerer answerer = answer.Answerer();
        Press(dlg, wxID_INDENT);
    }
    // With an empty replacement the row text is "x | " with its trailing blank, and Rows puts the
    // mark right after it, giving "x | [x]".
    EXPECT_EQ(Rows(dlg.GetList()), "colour | color[x];x | [x];Tom & Jerry | T&J[ ];2023 | 2024[x]");
    // The new pair takes index 1 and pushes the old row 1 to index 2. Having rows above and below,
    // it leaves all nine buttons on.
    EXPECT_EQ(dlg.GetList()->GetSelection(), 1);
    EXPECT_EQ(Enabled(dlg), "111111111");
    EXPECT_TRUE(dlg.GetEditor().Model().At(1).caseSensitive);
}

TEST(ScriptDlg, EditKeepsRepeatCountIgnoredFlagSelectionAndCheckMark)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    const struct {
        int row;
        bool doubleClick;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        SelectRow(dlg, c.row);
        const CStringPair* before = &dlg.GetEditor().Model().At(c.row);
        // These two are copied out because `before` and `after` turn out to be the same object.
        // Reading them through `before` once the edit is done would compare a value with itself.
        const int32_t repeat = before->repeatCount;
        const bool ignored = before->ignored;
        EditorAnswer answer;
        answer.fill = [](StringPairsDlg& editor) {
            editor.m_searchText = "edited";
            editor.m_htmlMode = true;
            editor.m_operation = ReplaceAddAtTop;
        };
        {
            ModalAnswerer answerer = answer.Answerer();
            if (c.doubleClick) {
                // The event is sent by hand like the one in SelectRow. The row is already selected
                // at this point, as it would be after the first click of a real double click.
                wxCommandEvent event(wxEVT_LISTBOX_DCLICK, dlg.GetList()->GetId());
                event.SetEventObject(dlg.GetList());
                event.SetInt(c.row);
                dlg.GetList()->GetEventHandler()->ProcessEvent(event);
            } else {
                Press(dlg, wxID_PROPERTIES);
            }
        }
        ASSERT_EQ(answer.opened, 1);
        EXPECT_EQ(answer.seenSearch.at(0), c.row == 2 ? "2023" : "Tom & Jerry") << "opened on the pair";
        const CStringPair& after = dlg.GetEditor().Model().At(c.row);
        EXPECT_EQ(&after, before) << "the same pair is edited";
        EXPECT_EQ(after.searchText, "edited");
        EXPECT_TRUE(after.htmlMode);
        EXPECT_EQ(after.operation, ReplaceAddAtTop);
        EXPECT_EQ(after.repeatCount, repeat);
        EXPECT_EQ(after.ignored, ignored);
        // The fill leaves the replacement alone, so only the left half of the row text changes:
        // "2023 | 2024" becomes "edited | 2024".
        EXPECT_EQ(dlg.GetList()->GetString(unsigned(c.row)), "edited | " + after.replaceText);
        EXPECT_EQ(dlg.GetList()->IsChecked(unsigned(c.row)), !ignored);
        EXPECT_EQ(dlg.GetList()->GetSelection(), c.row);
    }
}

TEST(ScriptDlg, ACancelledEditorChangesNothing)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    // The middle row has all nine buttons on, and a row added or moved by mistake would shift it
    // or its neighbours.
    SelectRow(dlg, 1);
    const std::string rows = Rows(dlg.GetList());
    // One dialog serves all three buttons, so anything a cancelled editor left behind would also
    // show in the later rounds.
    for (int id : {wxID_ADD, wxID_INDENT, wxID_PROPERTIES}) {
        EditorAnswer answer;
        answer.result = wxID_CANCEL;
        answer.fill = [](StringPairsDlg& editor) { editor.m_searchText = "typed, then cancelled"; };
        {
            ModalAnswerer answerer = answer.Answerer();
            Press(dlg, id);
        }
        EXPECT_EQ(answer.opened, 1) << id;
        EXPECT_EQ(Rows(dlg.GetList()), rows) << id;
        EXPECT_EQ(dlg.GetEditor().Model().GetCount(), 3) << id;
        EXPECT_EQ(dlg.GetEditor().Model().At(1).searchText, "Tom & Jerry") << id;
        EXPECT_EQ(dlg.GetList()->GetSelection(), 1) << id;
        EXPECT_EQ(Enabled(dlg), "111111111") << id;
    }
}

TEST(ScriptDlg, MovesTakeTheCheckMarkWithThePair)
{
    ScopedTestConfig config;
    // From the middle of three rows a single step and a jump to the edge end in the same place, so
    // Make First and Move Up share one expectation, and Move Down and Make Last the other.
    const struct {
        int id;
        const char* rows;
        int selection;
        const char* enabled;
    } cases[] = {
        {wxID_HOME, "Tom & Jerry | T&J[ ];colour | color[x];2023 | 2024[x]", 0, "111110011"},
        {wxID_UP, "Tom & Jerry | T&J[ ];colour | color[x];2023 | 2024[x]", 0, "111110011"},
        {wxID_DOWN, "colour | color[x];2023 | 2024[x];Tom & Jerry | T&J[ ]", 2, "111111100"},
        {wxID_STOP, "colour | color[x];2023 | 2024[x];Tom & Jerry | T&J[ ]", 2, "111111100"},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, as every move must start from the original order.
        OpenDialog open;
        ScriptDlg& dlg = open.dlg;
        SelectRow(dlg, 1);
        Press(dlg, c.id);
        EXPECT_EQ(Rows(dlg.GetList()), c.rows) << c.id;
        EXPECT_EQ(dlg.GetList()->GetSelection(), c.selection) << c.id;
        EXPECT_EQ(Enabled(dlg), c.enabled) << c.id;
        // Rows reads the list; this reads the model. The ignored pair must be at the new index in
        // both, or later edits would hit the wrong pair.
        EXPECT_TRUE(dlg.GetEditor().Model().At(c.selection).ignored) << c.id;
    }

    // Make Last on the first of three: 2, 3, 1 with the moved row selected.
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    // Row 0 is still selected from opening. This case tells Make Last from Move Down, since a
    // single step would give 2, 1, 3.
    Press(dlg, wxID_STOP);
    EXPECT_EQ(Rows(dlg.GetList()), "Tom & Jerry | T&J[ ];2023 | 2024[x];colour | color[x]");
    EXPECT_EQ(dlg.GetList()->GetSelection(), 2);
    EXPECT_EQ(Enabled(dlg), "111111100");
    // The moves at the edge do nothing, whatever the buttons show.
    Press(dlg, wxID_DOWN);
    Press(dlg, wxID_STOP);
    EXPECT_EQ(Rows(dlg.GetList()), "Tom & Jerry | T&J[ ];2023 | 2024[x];colour | color[x]");
}

TEST(ScriptDlg, RemoveAndRemoveAllNeverAsk)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    // A dialog that opens while this is alive fails the test. The returned cancel keeps the
    // failing run from hanging.
    ModalAnswerer none([](wxDialog* dialog) {
        ADD_FAILURE() << "asked: " << dialog->GetTitle();
        return int(wxID_CANCEL);
    });
    // Removing the last row moves the selection up, from 2 to 1. Removing row 0 further down keeps
    // the selection at 0, where the next pair now stands.
    SelectRow(dlg, 2);
    Press(dlg, wxID_REMOVE);
    EXPECT_EQ(Rows(dlg.GetList()), "colour | color[x];Tom & Jerry | T&J[ ]");
    EXPECT_EQ(dlg.GetList()->GetSelection(), 1) << "the new last row";
    EXPECT_EQ(Enabled(dlg), "111111100");
    SelectRow(dlg, 0);
    Press(dlg, wxID_REMOVE);
    EXPECT_EQ(Rows(dlg.GetList()), "Tom & Jerry | T&J[ ]");
    EXPECT_EQ(dlg.GetList()->GetSelection(), 0);
    // A lone row is first and last at once, so all four moves are off while the other five buttons
    // stay on.
    EXPECT_EQ(Enabled(dlg), "111110000");
    // No row is picked before this press: it relies on the removal above having selected the row
    // that was left.
    Press(dlg, wxID_REMOVE);
    EXPECT_EQ(dlg.GetList()->GetCount(), 0u);
    EXPECT_EQ(Enabled(dlg), "100000000");

    OpenDialog full;
    Press(full.dlg, ID_REMOVE_ALL);
    EXPECT_EQ(full.dlg.GetList()->GetCount(), 0u);
    EXPECT_EQ(full.dlg.GetEditor().Model().GetCount(), 0);
    EXPECT_EQ(Enabled(full.dlg), "100000000");
    EXPECT_EQ(none.Count(), 0);
}

TEST(ScriptDlg, CheckBoxesSetTheIgnoredFlag)
{
    ScopedTestConfig config;
    OpenDialog open;
    ScriptDlg& dlg = open.dlg;
    // The flag is the opposite of the check mark. Row 0 starts checked, so the toggle makes it
    // ignored; row 1 starts ignored and comes into use. Row 2 is not touched and must stay as it
    // was.
    ToggleRow(dlg, 0);
    ToggleRow(dlg, 1);
    EXPECT_TRUE(dlg.GetEditor().Model().At(0).ignored);
    EXPECT_FALSE(dlg.GetEditor().Model().At(1).ignored);
    EXPECT_FALSE(dlg.GetEditor().Model().At(2).ignored);
    ToggleRow(dlg, 0);
    EXPECT_FALSE(dlg.GetEditor().Model().At(0).ignored);
    EXPECT_EQ(dlg.GetList()->GetSelection(), 0) << "a check mark is not a selection";
}

// ---- the String Pairs command

namespace {

// Drives the String Pairs dialog for real: `act` runs inside its modal loop, then it ends with `end`.
// Pair editors opened meanwhile are answered by `editor`.
struct CommandSession {
    // Runs once the dialog is open. It may stay empty, and then the dialog just opens and ends.
    std::function<void(ScriptDlg&)> act;
    int end = wxID_OK;
    // Run uses `fill` and `result` and counts `opened`; it does not record seenSearch.
    EditorAnswer editor;
    int scriptDialogs = 0;

    bool Run(CStringPairArray& pairs, wxString& search, wxString& replace)
    {
        // One answerer serves both kinds of dialog, because pair editors open while `act` is
        // pressing buttons inside the outer dialog's loop.
        ModalAnswerer answerer([this](wxDialog* dialog) {
            if (auto* script = dynamic_cast<ScriptDlg*>(dialog)) {
                ++scriptDialogs;
                // The dialog's loop has not started when the answerer is asked, so the work is
                // queued and runs inside it; EndModal is valid only there. Returning wxID_NONE
                // below lets the dialog be shown for real.
                script->CallAfter([this, script] {
                    if (act)
                        act(*script);
                    script->EndModal(end);
                });
                return int(wxID_NONE);
            }
            auto* pairEditor = dynamic_cast<StringPairsDlg*>(dialog);
            if (!pairEditor) {
                ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle();
                return int(wxID_CANCEL);
            }
            ++editor.opened;
            if (editor.fill)
                editor.fill(*pairEditor);
            return editor.result;
        });
        // Passes on the command's own result: true after OK, false after Cancel. The answerer is
        // gone when this returns, so every session brings its own.
        return EditStringPairs(nullptr, pairs, search, replace, kMarker);
    }
};

// What a window would hand to the command, along with a record of its pairs. The addresses tell
// the same object from an equal copy, and the descriptions tell an unchanged pair from an edited
// one.
struct WindowJob {
    CStringPairArray pairs = SamplePairs();
    wxString search = "needle";
    wxString replace = "thread";
    // For comparing addresses only: once OK has replaced the array, these may point to deleted
    // pairs.
    std::vector<const CStringPair*> objects;
    std::vector<std::string> descriptions;

    WindowJob()
    {
        for (const auto& pair : pairs) {
            objects.push_back(pair.get());
            descriptions.push_back(pair->GetDescription().ToStdString());
        }
    }
};

} // namespace

TEST(ScriptDlgCommand, CancelAfterAnyChangeLeavesTheWindowsJobAsItWas)
{
    ScopedTestConfig config;
    // Each change really takes place in the dialog before the cancel: the pair editor behind Add
    // and Edit is answered with OK and a new search text.
    const std::function<void(ScriptDlg&)> changes[] = {
        [](ScriptDlg& dlg) { Press(dlg, wxID_ADD); },        [](ScriptDlg& dlg) { Press(dlg, wxID_REMOVE); },
        [](ScriptDlg& dlg) { Press(dlg, ID_REMOVE_ALL); },   [](ScriptDlg& dlg) { Press(dlg, wxID_STOP); },
        [](ScriptDlg& dlg) { ToggleRow(dlg, 0); },           [](ScriptDlg& dlg) { ToggleRow(dlg, 1); },
        [](ScriptDlg& dlg) { Press(dlg, wxID_PROPERTIES); },
    };
    for (size_t i = 0; i < WXSIZEOF(changes); ++i) {
        WindowJob job;
        CommandSession session;
        session.act = changes[i];
        session.end = wxID_CANCEL;
        session.editor.fill = [](StringPairsDlg& editor) { editor.m_searchText = "changed"; };
        EXPECT_FALSE(session.Run(job.pairs, job.search, job.replace)) << i;
        EXPECT_EQ(session.scriptDialogs, 1);
        // Stops here on a wrong count, because the checks below index the array.
        ASSERT_EQ(job.pairs.size(), 3u) << i;
        for (size_t p = 0; p < job.pairs.size(); ++p) {
            // The same address and the same description together mean that the pair was neither
            // swapped for a copy nor edited in place.
            EXPECT_EQ(job.pairs[p].get(), job.objects[p]) << i;
            EXPECT_EQ(job.pairs[p]->GetDescription(), job.descriptions[p]) << i;
        }
        // The two toggles flip these flags in the dialog; the window's own pairs must not follow.
        EXPECT_TRUE(job.pairs[1]->ignored) << i;
        EXPECT_FALSE(job.pairs[0]->ignored) << i;
        EXPECT_EQ(job.search, "needle") << i;
        EXPECT_EQ(job.replace, "thread") << i;
    }
}

TEST(ScriptDlgCommand, OkWithoutChangesGivesEqualNewPairsAndTheMarker)
{
    ScopedTestConfig config;
    WindowJob job;
    CommandSession session;
    wxString geometryKey;
    // Read inside the loop, since the command owns the dialog and the test cannot reach it after
    // Run.
    session.act = [&](ScriptDlg& dlg) { geometryKey = dlg.GetGeometryKey(); };
    EXPECT_TRUE(session.Run(job.pairs, job.search, job.replace));
    ASSERT_EQ(job.pairs.size(), 3u);
    for (size_t p = 0; p < job.pairs.size(); ++p) {
        EXPECT_NE(job.pairs[p].get(), job.objects[p]) << "copies, not the window's own objects";
        EXPECT_EQ(job.pairs[p]->GetDescription(), job.descriptions[p]);
    }
    // An ignored flag, repeat count or comment forgotten in the copying on the way in or out would
    // fail here.
    EXPECT_TRUE(job.pairs[1]->ignored);
    EXPECT_EQ(job.pairs[2]->repeatCount, 3);
    EXPECT_EQ(job.pairs[2]->comment, "year");
    // OK writes the marker over "needle" and "thread" even though no pair was changed.
    EXPECT_EQ(job.search, kMarker);
    EXPECT_EQ(job.replace, kMarker);
    EXPECT_EQ(geometryKey, "ScriptDlg") << "the dialog keeps its rectangle under its own name";
}

TEST(ScriptDlgCommand, OkWithAnEmptyListLeavesItEmptyWithTheMarker)
{
    ScopedTestConfig config;
    CStringPairArray pairs;
    wxString search = "a", replace = "b";
    CommandSession session;
    // An empty list does not block OK: the command still returns true and sets both texts.
    session.act = [](ScriptDlg& dlg) { EXPECT_EQ(Enabled(dlg), "100000000"); };
    EXPECT_TRUE(session.Run(pairs, search, replace));
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(search, kMarker);
    EXPECT_EQ(replace, kMarker);
}

TEST(ScriptDlgCommand, AnUncheckedPairIsIgnoredAndStaysUncheckedNextTime)
{
    ScopedTestConfig config;
    WindowJob job;
    CommandSession first;
    // Row 2 starts checked, so this toggle makes it ignored.
    first.act = [](ScriptDlg& dlg) { ToggleRow(dlg, 2); };
    ASSERT_TRUE(first.Run(job.pairs, job.search, job.replace));
    ASSERT_EQ(job.pairs.size(), 3u) << "an unchecked pair stays in the list";
    EXPECT_TRUE(job.pairs[2]->ignored);

    // The second session opens on the array the first one wrote, so the flag has gone out of one
    // dialog and into the next. It is cancelled because it only looks.
    CommandSession second;
    std::string rows;
    second.act = [&](ScriptDlg& dlg) { rows = Rows(dlg.GetList()); };
    second.end = wxID_CANCEL;
    second.Run(job.pairs, job.search, job.replace);
    EXPECT_EQ(rows, "colour | color[x];Tom & Jerry | T&J[ ];2023 | 2024[ ]");
}

TEST(ScriptDlgCommand, OkHandsTheEditedPairsOver)
{
    ScopedTestConfig config;
    WindowJob job;
    CommandSession session;
    session.editor.fill = [](StringPairsDlg& editor) { editor.m_searchText = "added"; };
    // The order goes from colour, Tom & Jerry, 2023 to Tom & Jerry, 2023 after Remove, then gets
    // "added" at index 2, and Make First brings that to the front. Row 0 is selected from opening,
    // so Remove needs no SelectRow.
    session.act = [](ScriptDlg& dlg) {
        Press(dlg, wxID_REMOVE); // the first
        Press(dlg, wxID_ADD);    // at the end
        SelectRow(dlg, 2);
        Press(dlg, wxID_HOME);
    };
    ASSERT_TRUE(session.Run(job.pairs, job.search, job.replace));
    ASSERT_EQ(job.pairs.size(), 3u);
    EXPECT_EQ(job.pairs[0]->searchText, "added");
    EXPECT_FALSE(job.pairs[0]->caseSensitive);
    EXPECT_EQ(job.pairs[1]->searchText, "Tom & Jerry");
    EXPECT_EQ(job.pairs[2]->searchText, "2023");
}
