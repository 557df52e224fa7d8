// The block text editor behind the "..." buttons of the search and replace fields: what the field
// shows afterwards, line ends, the operation in search mode, replace mode, the own pair's text
// when the field shows a marker, and the text control's paste and select-all.
#include "dialogs/MultipleLines.h"

#include "DialogTestSupport.h"
#include "run/StringPair.h"
#include "support/HelpRecorder.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <clocale>
#include <memory>
#include <string>

using namespace qmtest;

namespace {

// A field showing either of these texts makes the editor open the pair's own text instead of the
// field's. Both end in a tab, and a block holding a tab does not stay in a field as it is, so a
// text taken over from the editor cannot come out equal to a marker by itself.
const wxString kBlockMarker = "...\t";
const wxString kBatchMarker = "<><><>...\t";

// Drives every block editor opened while it lives: action runs inside the dialog's own modal loop;
// a dialog the action leaves open is ended with kStillOpen.
class BlockEditorAnswer {
public:
    // The action is copied into the answerer and again into the queued call, but what it captures
    // by reference is not. The tests can capture their locals because the editor call returns only
    // after its modal loop has ended.
    explicit BlockEditorAnswer(std::function<void(MultipleLines&)> action)
        : m_answerer([action](wxDialog* dialog) {
              auto* editor = dynamic_cast<MultipleLines*>(dialog);
              // A dialog of another kind is answered with Cancel, so the action is never run on
              // something that is not a block editor.
              if (!editor)
                  return int(wxID_CANCEL);
              // Queued rather than called at once: the action needs a running modal loop and
              // controls that already hold the text and operation. The wxID_NONE returned below
              // gives no answer for the dialog, so it goes on to that loop.
              editor->CallAfter([editor, action] {
                  action(*editor);
                  // Most actions have already ended the dialog by clicking a button, and EndModal
                  // may only be called while it is still modal.
                  if (editor->IsModal())
                      editor->EndModal(kStillOpen);
              });
              return int(wxID_NONE);
          })
    {
    }
    int Count() const { return m_answerer.Count(); }

private:
    ModalAnswerer m_answerer;
};

void ClickOk(MultipleLines& dialog)
{
    Click(dialog.FindWindow(wxID_OK));
}

// Operation is the index in the choice. SetSelection sends no event, so the text control would
// keep its old enabled state. The event is therefore built by hand with the choice's id and sent
// through the choice, from where a command event travels up to the dialog.
void ChooseOperation(MultipleLines& dialog, int operation)
{
    dialog.m_operationChoice->SetSelection(operation);
    wxCommandEvent chosen(wxEVT_CHOICE, ID_MULTIPLE_LINES_OPERATION);
    chosen.SetEventObject(dialog.m_operationChoice);
    chosen.SetInt(operation);
    dialog.m_operationChoice->GetEventHandler()->ProcessEvent(chosen);
}

} // namespace

TEST(MultipleLines, FieldShowsTheTextOnlyWhenOneLineCanHoldIt)
{
    // The limit is 100 characters, not bytes: 100 times U+00E9 takes 200 bytes in UTF-8 and still
    // shows as text, while the 101st character brings the marker. A tab or a line end brings the
    // marker at any length, even when the text is nothing but "\r\n".
    const struct {
        wxString text;
        bool marker;
    } cases[] = {
        {wxString(), false},
        {"plain words", false},
        {wxString('x', 100), false},
        {wxString('x', 101), true},
        {"a\tb", true},
        {"a\r\nb", true},
        {"line\r\n", true},
        {"\r\n", true},
        {" ", false},
        {wxString::FromUTF8("café über"), false},
        {wxString(wxUniChar(0x00E9), 100), false},
        {wxString(wxUniChar(0x00E9), 101), true},
    };
    // The decision must not hang on the character locale: "C" is where a C library test would fail.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // If the system lacks a locale, setlocale returns null and leaves the current one in
        // place, so that pass simply repeats the checks under the locale before it.
        std::setlocale(LC_CTYPE, locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << locale << ": \"" << c.text.utf8_string() << "\"");
            EXPECT_EQ(BlockFieldText(c.text, kBlockMarker), c.marker ? kBlockMarker : c.text);
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // name was copied into a std::string because a later setlocale call may overwrite the buffer
    // it returned.
    std::setlocale(LC_CTYPE, saved.c_str());
    // Without a marker the field keeps the text: an empty field would empty the pair at the next run.
    EXPECT_EQ(BlockFieldText("a\r\nb", wxString()), "a\r\nb");
}

TEST(MultipleLines, IsBuiltAsTheButtonsOpenIt)
{
    ScopedTestConfig config;
    ScopedHelp help;
    MultipleLines dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 10083);
    EXPECT_EQ(dialog.GetTitle(), "Multiple Lines");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetHelpText(), "131185");
    ASSERT_NE(dialog.GetToolTip(), nullptr);
    EXPECT_EQ(dialog.GetToolTip()->GetTip(), "Multiple Lines");
    // With this style, command events from the dialog's controls stop at the dialog and do not
    // travel on to its parent window.
    EXPECT_TRUE(dialog.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_TRUE(dialog.GetWindowStyle() & wxRESIZE_BORDER);

    EXPECT_EQ(dialog.m_blockLabel->GetLabel(), "&Search Block:");
    EXPECT_EQ(dialog.m_operationLabel->GetLabel(), "Special operation");
    // The cast gives null both when no window has the id and when it is of another class, so the
    // one assertion below covers both before the pointer is used.
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(10084));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, dialog.m_textCtrl);
    EXPECT_TRUE(text->IsMultiLine());
    // Tab and Enter are typed into the text instead of moving on or pressing OK.
    EXPECT_TRUE(text->HasFlag(wxTE_PROCESS_TAB));
    EXPECT_TRUE(text->HasFlag(wxTE_PROCESS_ENTER));
    auto* paste = dynamic_cast<wxBitmapButton*>(dialog.FindWindow(10085));
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->GetBitmap().IsOk());
    ASSERT_NE(paste->GetToolTip(), nullptr);
    EXPECT_EQ(paste->GetToolTip()->GetTip(), "Paste Text");
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(10086));
    ASSERT_NE(choice, nullptr);
    // The order of the entries counts as well as their number, since the index of an entry is used
    // as the operation itself: the tests below pass ReplaceAddAtBottom straight in as a selection.
    ASSERT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetString(0), "Use Search String");
    EXPECT_EQ(choice->GetString(1), "Add at top of file");
    EXPECT_EQ(choice->GetString(2), "Add at bottom of file");
    for (int id : {wxID_OK, wxID_CANCEL, wxID_HELP})
        EXPECT_NE(dialog.FindWindow(id), nullptr) << id;

    // Shown, it keeps its rectangle under its class name and gets the help topic of its number.
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetGeometryKey(), "MultipleLines");
        EXPECT_EQ(text, wxWindow::FindFocus());
        Click(dialog.FindWindow(wxID_HELP));
        EXPECT_TRUE(dialog.IsModal()) << "Help leaves the dialog open";
    });
    // Must stop the test here if nothing was recorded, as back() on an empty list is undefined.
    ASSERT_FALSE(help.controller.calls.empty());
    EXPECT_EQ(help.controller.calls.back(), "section 131185");
}

// Each row goes through both conversions. On opening, "\r\n", a lone "\r" and a lone "\n" each
// become one "\n" in the control; on OK each "\n" becomes "\r\n". In "a\r\r\nb" the first "\r"
// stands alone and the next two characters form a pair, which makes two line ends, not three.
TEST(MultipleLines, OkGivesEveryLineEndAsCrLf)
{
    ScopedTestConfig config;
    const struct {
        const char* stored; // what the opener passes in
        const char* typed;  // typed over it (null: left as shown)
        const char* shown;  // what the control showed on opening
        const char* result;
    } cases[] = {
        {"a\r\nb", nullptr, "a\nb", "a\r\nb"},
        {"", "a\nb", "", "a\r\nb"},
        {"a\rb", nullptr, "a\nb", "a\r\nb"},
        {"a\nb\rc\r\nd", nullptr, "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"a\r\r\nb", nullptr, "a\n\nb", "a\r\n\r\nb"},
        {"end\r\n", nullptr, "end\n", "end\r\n"},
        {"x\r\ny", "", "x\ny", ""},
        {"tab\there", nullptr, "tab\there", "tab\there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.stored << "\" typed \"" << (c.typed ? c.typed : "-") << '"');
        wxString text = c.stored;
        int operation = 0;
        wxString shown;
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            shown = dialog.m_textCtrl->GetValue();
            // Null and an empty string differ: null keeps the text as shown, while "" clears it,
            // and OK then gives back an empty text and still returns true.
            if (c.typed)
                dialog.m_textCtrl->SetValue(c.typed);
            ClickOk(dialog);
        });
        EXPECT_TRUE(EditBlockText(nullptr, false, text, operation));
        EXPECT_EQ(answer.Count(), 1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(text, c.result);
    }
}

TEST(MultipleLines, CancelEscapeAndCloseChangeNothing)
{
    ScopedTestConfig config;
    const std::function<void(MultipleLines&)> leaves[] = {
        [](MultipleLines& d) { Click(d.FindWindow(wxID_CANCEL)); },
        [](MultipleLines& d) { PressEscape(d.m_textCtrl); },
        [](MultipleLines& d) { d.Close(); },
    };
    for (const auto& leave : leaves) {
        wxString text = "kept\r\ntext";
        int operation = 2;
        // Both the text and the operation are changed before leaving, so a value that slipped
        // through on any of the three ways out would differ from the starting "kept\r\ntext" and
        // 2.
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            dialog.m_textCtrl->SetValue("changed");
            ChooseOperation(dialog, 0);
            leave(dialog);
        });
        EXPECT_FALSE(EditBlockText(nullptr, false, text, operation));
        EXPECT_EQ(text, "kept\r\ntext");
        EXPECT_EQ(operation, 2);
    }
}

TEST(MultipleLines, SearchModeTextIsEditableOnlyForUseSearchString)
{
    ScopedTestConfig config;
    for (int operation : {0, 1, 2}) {
        SCOPED_TRACE(operation);
        // The members are set between construction and RunModal because the controls take their
        // values from them when the dialog is shown; a value set later would not reach the
        // controls.
        MultipleLines dialog(nullptr);
        dialog.m_text = "block";
        dialog.m_operation = operation;
        RunModal(dialog, [&] {
            EXPECT_TRUE(dialog.m_operationChoice->IsShown());
            EXPECT_EQ(dialog.m_operationChoice->GetSelection(), operation);
            EXPECT_EQ(dialog.m_textCtrl->IsEnabled(), operation == 0);
            EXPECT_EQ(dialog.GetTitle(), "Multiple Lines");
            ChooseOperation(dialog, 0);
            EXPECT_TRUE(dialog.m_textCtrl->IsEnabled());
            ChooseOperation(dialog, 2);
            EXPECT_FALSE(dialog.m_textCtrl->IsEnabled());
            // Goes back to the starting operation, so OK has to return the number that was put in.
            // For 1 and 2 the text control is disabled at that moment, which is the case the last
            // check is about.
            ChooseOperation(dialog, operation);
            ClickOk(dialog);
        });
        EXPECT_EQ(dialog.m_operation, operation);
        EXPECT_EQ(dialog.m_text, "block") << "a disabled text is still taken";
    }
}

TEST(MultipleLines, ReplaceModeHidesTheOperationAndReadsReplaceBlock)
{
    ScopedTestConfig config;
    wxString text = "new";
    // In search mode this operation would disable the text, so it shows that replace mode ignores
    // the operation when enabling the control.
    int operation = ReplaceAddAtTop;
    // Shows that the action ran to its end; without it, an editor that never opened would skip the
    // checks inside the action unnoticed.
    bool checked = false;
    BlockEditorAnswer answer([&](MultipleLines& dialog) {
        EXPECT_TRUE(dialog.m_replaceMode);
        EXPECT_EQ(dialog.GetTitle(), "Replace Block");
        EXPECT_EQ(dialog.m_blockLabel->GetLabel(), "Replace Block");
        EXPECT_FALSE(dialog.m_operationChoice->IsShown());
        EXPECT_FALSE(dialog.m_operationLabel->IsShown());
        EXPECT_TRUE(dialog.m_textCtrl->IsEnabled()) << "the operation does not concern the replace text";
        dialog.m_textCtrl->SetValue("one\ntwo");
        ChooseOperation(dialog, 0); // hidden, so whatever it says is not taken
        checked = true;
        ClickOk(dialog);
    });
    EXPECT_TRUE(EditBlockText(nullptr, true, text, operation));
    EXPECT_TRUE(checked);
    EXPECT_EQ(text, "one\r\ntwo");
    EXPECT_EQ(operation, ReplaceAddAtTop);
}

TEST(MultipleLines, FieldAndPairAfterTheEditor)
{
    ScopedTestConfig config;
    // A marker in the field opens the pair's text; anything else in the field is opened itself,
    // even an empty field over a pair holding "old". OK stores the edited text in the pair and
    // puts that text, or the block marker if one line cannot hold it, in the field. Cancel leaves
    // the field alone but still gives the pair the text that was opened, so "typed" replaces "old"
    // there.
    const struct {
        const char* name;
        bool replaceMode;
        wxString field;    // what the field shows when "..." is pressed
        wxString pairText; // the own pair's text before
        const char* typed; // null: OK with the text as shown; "<cancel>": Cancel
        wxString shown;    // in the dialog on opening
        wxString fieldAfter;
        wxString pairAfter;
    } cases[] = {
        {"a typed text is what the dialog opens with", false, "typed", "old", "two\nlines", "typed",
         kBlockMarker, "two\r\nlines"},
        {"a short text shows in the field", false, "", "old", "short", "", "short", "short"},
        {"the block marker opens the pair's text", false, kBlockMarker, "x\r\ny", nullptr, "x\ny",
         kBlockMarker, "x\r\ny"},
        {"the pairs marker opens the pair's last text", false, kBatchMarker, "last", "new", "last", "new",
         "new"},
        {"a long line gets the marker", false, "", "",
         "0123456789012345678901234567890123456789012345678901234567890"
         "12345678901234567890123456789012345678901",
         "", kBlockMarker,
         "0123456789012345678901234567890123456789012345678901234567890"
         "12345678901234567890123456789012345678901"},
        {"cancel keeps the field, and the pair takes what it showed", false, "typed", "old", "<cancel>",
         "typed", "typed", "typed"},
        {"cancel over the marker keeps the pair's text", false, kBlockMarker, "a\r\nb", "<cancel>", "a\nb",
         kBlockMarker, "a\r\nb"},
        {"replace field: the marker opens the pair's replace text", true, kBlockMarker, "r1\r\nr2", "r",
         "r1\nr2", "r", "r"},
        {"replace field: the pairs marker opens the pair's replace text", true, kBatchMarker, "keep",
         "\tindented", "keep", kBlockMarker, "\tindented"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxString field = c.field;
        wxString pairText = c.pairText;
        int32_t operation = ReplaceHits;
        // Matches no row's expected text, not even the empty ones, so an editor that never opened
        // fails the comparison.
        wxString shown = "<not opened>";
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            shown = dialog.m_textCtrl->GetValue();
            if (c.typed && wxString(c.typed) == "<cancel>") {
                Click(dialog.FindWindow(wxID_CANCEL));
                // Cancel has ended the dialog, so the action must not go on to type a text and
                // click OK.
                return;
            }
            if (c.typed)
                dialog.m_textCtrl->SetValue(c.typed);
            ClickOk(dialog);
        });
        const bool cancelled = c.typed && wxString(c.typed) == "<cancel>";
        // The return value tells OK from Cancel only; the pair's text can change in both cases, so
        // a caller cannot take false to mean that nothing was written.
        EXPECT_EQ(
            EditBlockField(nullptr, c.replaceMode, field, pairText, operation, kBlockMarker, kBatchMarker),
            !cancelled);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(field, c.fieldAfter);
        EXPECT_EQ(pairText, c.pairAfter);
        EXPECT_EQ(operation, ReplaceHits);
    }
}

TEST(MultipleLines, SearchFieldTakesTheOperationOnOkOnly)
{
    ScopedTestConfig config;
    {
        // Add at top of file: the text cannot be edited, and OK still stores the operation.
        wxString field = "header";
        wxString pairText;
        int32_t operation = ReplaceAddAtTop;
        bool disabled = false;
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            disabled = !dialog.m_textCtrl->IsEnabled();
            ClickOk(dialog);
        });
        EXPECT_TRUE(EditBlockField(nullptr, false, field, pairText, operation, kBlockMarker, kBatchMarker));
        EXPECT_TRUE(disabled);
        EXPECT_EQ(operation, ReplaceAddAtTop);
        EXPECT_EQ(pairText, "header");
        EXPECT_EQ(field, "header");
    }
    // The choice is changed in both passes and only the button differs: OK stores
    // ReplaceAddAtBottom, Cancel leaves ReplaceHits.
    for (bool ok : {true, false}) {
        wxString field = "text";
        wxString pairText;
        int32_t operation = ReplaceHits;
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            ChooseOperation(dialog, ReplaceAddAtBottom);
            Click(dialog.FindWindow(ok ? wxID_OK : wxID_CANCEL));
        });
        EditBlockField(nullptr, false, field, pairText, operation, kBlockMarker, kBatchMarker);
        EXPECT_EQ(operation, ok ? ReplaceAddAtBottom : ReplaceHits);
    }
}

TEST(MultipleLines, AnOperationTheChoiceDoesNotOfferOpensAsUseSearchString)
{
    ScopedTestConfig config;
    // One value lies past the last entry, and the other is wxNOT_FOUND, which a choice accepts as
    // "nothing selected". Both must open on the first entry with the text enabled, and OK then
    // replaces the odd value with ReplaceHits.
    for (int operation : {7, -1}) {
        SCOPED_TRACE(operation);
        wxString text = "x";
        int chosen = operation;
        // Starts at -2 because GetSelection can itself return -1, so an action that never ran
        // stays distinct from an empty choice.
        int shown = -2;
        bool enabled = false;
        BlockEditorAnswer answer([&](MultipleLines& dialog) {
            shown = dialog.m_operationChoice->GetSelection();
            enabled = dialog.m_textCtrl->IsEnabled();
            ClickOk(dialog);
        });
        EXPECT_TRUE(EditBlockText(nullptr, false, text, chosen));
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(chosen, ReplaceHits);
    }
}

TEST(MultipleLines, ControlASelectsEverythingWhateverElseIsHeld)
{
    ScopedTestConfig config;
    MultipleLines dialog(nullptr);
    dialog.m_text = "first line\r\nsecond line";
    RunModal(dialog, [&] {
        wxTextCtrl* text = dialog.m_textCtrl;
        // Asked of the control rather than counted from m_text, where the line end is "\r\n" while
        // the control's value has a single "\n".
        const long length = text->GetLastPosition();
        const struct {
            int key;
            bool control;
            bool shift;
            bool selects;
        } keys[] = {{'A', true, false, true},
                    {'A', true, true, true},
                    {'A', false, false, false},
                    {'B', true, false, false}};
        for (const auto& k : keys) {
            SCOPED_TRACE(testing::Message()
                         << char(k.key) << (k.control ? " ctrl" : "") << (k.shift ? " shift" : ""));
            // Puts an empty selection at 1 before each key, so an ignored key leaves 1 to 1 and no
            // result carries over from the key before.
            text->SetSelection(1, 1);
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = k.key;
            key.SetControlDown(k.control);
            key.SetShiftDown(k.shift);
            key.SetEventObject(text);
            // A key event sent this way reaches the wx handlers but is not typed into the native
            // control, so a plain A leaves the text as it is.
            text->GetEventHandler()->ProcessEvent(key);
            long from = -1, to = -1;
            text->GetSelection(&from, &to);
            EXPECT_EQ(from, k.selects ? 0 : 1);
            EXPECT_EQ(to, k.selects ? length : 1);
        }
        Click(dialog.FindWindow(wxID_CANCEL));
    });
}

TEST(MultipleLines, PasteButtonInsertsTheClipboardAtTheCaret)
{
    ScopedTestConfig config;
    {
        // The block closes the clipboard again before the dialog's paste needs to open it. The
        // clipboard takes ownership of the data object, so it is not deleted here.
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("PASTED")));
    }
    MultipleLines dialog(nullptr);
    dialog.m_text = "ab";
    RunModal(dialog, [&] {
        // Set once the dialog is running, after the control has been filled. Position 1 lies
        // between "a" and "b", so a paste that replaced or appended to the text would give another
        // result.
        dialog.m_textCtrl->SetInsertionPoint(1);
        Click(dialog.FindWindow(10085));
        // The pasted text may arrive only after further events, so the loop is pumped until the
        // value changes before it is compared.
        EXPECT_TRUE(Pump([&] { return dialog.m_textCtrl->GetValue() != "ab"; }));
        EXPECT_EQ(dialog.m_textCtrl->GetValue(), "aPASTEDb");
        Click(dialog.FindWindow(wxID_CANCEL));
    });
    wxTheClipboard->Clear();
}

TEST(MultipleLines, TextTakesTheContextViewersFont)
{
    const struct {
        const char* setting;
        bool taken;
    } cases[] = {{"Monospace 17", true}, {"", false}, {"Monospace", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ScopedTestConfig config;
        // Must be written before the dialog is built: it is never shown here, so the font has to
        // be taken in the constructor. A setting without a size, such as "Monospace", is not
        // taken.
        config.Config().Write("View context font", c.setting);
        MultipleLines dialog(nullptr);
        if (c.taken)
            EXPECT_EQ(dialog.m_textCtrl->GetFont().GetPointSize(), 17);
        else
            EXPECT_NE(dialog.m_textCtrl->GetFont().GetPointSize(), 17);
    }
}
