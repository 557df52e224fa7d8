// The pair editor: line ends in and out, the four matching modes blocking each other, the operation
// and the search text, OK refusing an empty search text, and the values exchanged with a pair.
#include "dialogs/StringPairsDlg.h"

#include "DialogTestSupport.h"
#include "support/HelpRecorder.h"
#include "support/ScreenLock.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <string>

using namespace qmtest;

namespace {

// Exercises the pair editor through its controls, through its m_ members and through AskNewPair
// and AskEditPair. Values exist twice while it is open: the controls take them from the members at
// opening, and OK brings them back, so tests look at controls inside the modal loop and at members
// or the pair afterwards. LoadFrom and StoreInto carry them between the members and a pair. Some
// tests run the real loop, one steps the window by hand with UpdateWindowUI, and one answers the
// editor without showing it. Escaped makes line ends visible in comparisons.
std::string Escaped(const wxString& text)
{
    std::string out;
    for (char c : text.ToStdString()) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Picks an operation as the user does: the choice changes, then reports it.
void ChooseOperation(StringPairsDlg& dlg, int operation)
{
    // Setting a choice from code sends no event, so the event follows by hand; otherwise the
    // dialog could not react by enabling or disabling the search text.
    dlg.m_operationChoice->SetSelection(operation);
    wxCommandEvent event(wxEVT_CHOICE, dlg.m_operationChoice->GetId());
    event.SetEventObject(dlg.m_operationChoice);
    event.SetInt(operation);
    dlg.m_operationChoice->GetEventHandler()->ProcessEvent(event);
}

// Answers the message boxes of OK, keeping their texts.
struct MessageRecorder {
    std::vector<std::string> messages;
    // The lambda keeps a pointer to this recorder, so it must stay where it was built. The
    // messages are declared first and are ready before the answerer can be called.
    ModalAnswerer answerer{[this](wxDialog* dialog) {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return int(wxID_NONE); // the editor itself, shown for real
        EXPECT_EQ(box->GetTitle(), wxTheApp->GetAppDisplayName());
        messages.push_back(box->GetMessage().ToStdString());
        return int(wxID_OK);
    }};
};

} // namespace

TEST(StringPairsDlg, LineEndsRoundTrip)
{
    ScopedTestConfig config;
    // A pair stores line ends as CR LF, while the control holds LF alone. Opening shortens them
    // and OK restores them, so a typed "a\n\nb" is stored with two full line ends. In the last row
    // an extra CR stands before a CR LF; what the control shows for it is left unchecked, but the
    // stored text must come back unchanged.
    const struct {
        const char* stored; // the pair's text before the editor opens
        const char* shown;  // what the text control holds while it is open
        const char* typed;  // what the user leaves in it (null: nothing typed)
        const char* result; // the pair's text after OK
    } cases[] = {
        {"a\r\nb", "a\nb", nullptr, "a\r\nb"},
        {"a\r\nb\r\n", "a\nb\n", nullptr, "a\r\nb\r\n"},
        {"one line", "one line", nullptr, "one line"},
        {"x", "x", "a\nb", "a\r\nb"},
        {"x", "x", "a\n\nb", "a\r\n\r\nb"},
        {"a\r\r\nb", nullptr, nullptr, "a\r\r\nb"},
    };
    for (const auto& c : cases) {
        for (bool inReplace : {false, true}) {
            CStringPair pair;
            // Needed when the replacement is the field under test, since OK refuses an empty
            // search text.
            pair.searchText = "search";
            (inReplace ? pair.replaceText : pair.searchText) = c.stored;
            auto* dlg = new StringPairsDlg(nullptr);
            dlg->LoadFrom(pair);
            wxTextCtrl* text = inReplace ? dlg->m_replaceCtrl : dlg->m_searchCtrl;
            std::string shown;
            const int result = RunModal(*dlg, [&] {
                // Taken while the dialog is open and before anything is typed, so this is the
                // converted text as the user would first see it.
                shown = Escaped(text->GetValue());
                if (c.typed)
                    text->SetValue(c.typed);
                Click(dlg->FindWindow(wxID_OK));
            });
            EXPECT_EQ(result, wxID_OK) << c.stored;
            if (c.shown) {
                EXPECT_EQ(shown, Escaped(c.shown)) << c.stored << " replace " << inReplace;
            }
            // OK alone fills the members; the pair changes with this call.
            dlg->StoreInto(pair);
            EXPECT_EQ(Escaped(inReplace ? pair.replaceText : pair.searchText), Escaped(c.result))
                << c.stored << " replace " << inReplace;
            dlg->Destroy();
        }
    }
}

TEST(StringPairsDlg, TheCommentIsNotConverted)
{
    ScopedTestConfig config;
    auto* dlg = new StringPairsDlg(nullptr);
    // Without a search text OK would be refused and the loop would not end.
    dlg->m_searchText = "s";
    const int result = RunModal(*dlg, [&] {
        dlg->m_commentCtrl->SetValue("first\nsecond");
        Click(dlg->FindWindow(wxID_OK));
    });
    EXPECT_EQ(result, wxID_OK);
    // The line feed stays alone, whereas the search and replacement texts would get a CR in front
    // of it.
    EXPECT_EQ(Escaped(dlg->m_comment), "first\\nsecond");
    dlg->Destroy();
}

TEST(StringPairsDlg, MatchingModesBlockEachOther)
{
    ScopedTestConfig config;
    // These values index the array of boxes below and must keep its order, which is also the order
    // of the characters in `expected`.
    enum { WW, RX, IW, HT };
    // Each step checks or unchecks one box, then the window is updated; after the steps, each box is
    // "+" checked and enabled, "." unchecked and enabled, "x" unchecked and disabled.
    struct Step {
        int box;
        bool on;
    };
    // Whole Word gives way to the others: checked alone it leaves them enabled, and checking HTML
    // Mode after it gives "xxx+", with Whole Word cleared and disabled. The other three disable
    // all boxes but their own until they are unchecked.
    const struct {
        std::vector<Step> steps;
        const char* expected; // Whole Word, Regular Expression, Ignore Whitespace, HTML Mode
    } cases[] = {
        {{}, "...."},
        {{{RX, true}}, "x+xx"},
        {{{RX, true}, {RX, false}}, "...."},
        {{{WW, true}}, "+..."},
        {{{WW, true}, {HT, true}}, "xxx+"},
        {{{WW, true}, {RX, true}}, "x+xx"},
        {{{WW, true}, {IW, true}}, "xx+x"},
        {{{IW, true}}, "xx+x"},
        {{{IW, true}, {IW, false}}, "...."},
        {{{HT, true}}, "xxx+"},
        {{{HT, true}, {HT, false}, {WW, true}}, "+..."},
    };
    for (const auto& c : cases) {
        auto* dlg = new StringPairsDlg(nullptr);
        dlg->InitDialog();
        wxCheckBox* boxes[] = {dlg->m_wholeWordBox, dlg->m_regularExpressionBox, dlg->m_ignoreWhitespaceBox,
                               dlg->m_htmlModeBox};
        // No event loop runs here, so the updates that normally come in idle time are called by
        // hand. The recursive flag makes them reach the boxes inside the dialog.
        dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        for (const Step& step : c.steps) {
            boxes[step.box]->SetValue(step.on);
            // Repeated after every step because setting a box from code sends no event; the update
            // is what clears and disables the others.
            dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        }
        std::string state;
        // A "!" would mean checked but disabled. No expected string contains it, so a box left in
        // that state fails the case.
        for (wxCheckBox* box : boxes)
            state += box->GetValue() ? (box->IsEnabled() ? '+' : '!') : (box->IsEnabled() ? '.' : 'x');
        EXPECT_EQ(state, c.expected) << "case " << (&c - cases);
        EXPECT_TRUE(dlg->m_caseSensitiveBox->IsEnabled()) << "Case Sensitive is never blocked";
        dlg->Destroy();
    }
}

TEST(StringPairsDlg, APairWithTwoModesOpensWithOne)
{
    ScopedTestConfig config;
    auto* dlg = new StringPairsDlg(nullptr);
    // Three modes are set at once, more than the boxes let a user check. HTML Mode is the one that
    // stays.
    dlg->m_wholeWord = true;
    dlg->m_regularExpression = true;
    dlg->m_htmlMode = true;
    // Each starts as the opposite of what is expected, so the test cannot pass if the steps in the
    // loop never run.
    bool wholeWord = true, regex = true, html = false;
    RunModal(*dlg, [&] {
        // Forces the update that settles the boxes, as the idle one may not have come yet.
        dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wholeWord = dlg->m_wholeWordBox->GetValue();
        regex = dlg->m_regularExpressionBox->GetValue();
        html = dlg->m_htmlModeBox->GetValue();
        Click(dlg->FindWindow(wxID_CANCEL));
    });
    EXPECT_FALSE(wholeWord);
    EXPECT_FALSE(regex);
    EXPECT_TRUE(html);
    dlg->Destroy();
}

TEST(StringPairsDlg, AnEmptySearchTextIsRefusedWhenHitsAreReplaced)
{
    ScopedTestConfig config;
    ScreenLock lock;
    MessageRecorder recorder;
    auto* dlg = new StringPairsDlg(nullptr);
    dlg->m_replaceText = "r";
    bool stillOpen = false, focused = false;
    const int result = RunModal(*dlg, [&] {
        // The focus is first put elsewhere; finding it in the search text later would prove
        // nothing if it had been there all along.
        dlg->m_replaceCtrl->SetFocus();
        Click(dlg->FindWindow(wxID_OK));
        stillOpen = dlg->IsModal();
        // The focus may arrive with later events, so they are processed until it does or the limit
        // runs out.
        focused = Pump([&] { return dlg->m_searchCtrl->HasFocus(); }, 3000);
        // Blanks are a search text.
        dlg->m_searchCtrl->SetValue("  ");
        Click(dlg->FindWindow(wxID_OK));
    });
    // OK was pressed twice but gave one message: the empty text was refused, the two blanks were
    // accepted.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], "Please enter a string");
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused) << "the focus goes to the search text";
    EXPECT_EQ(result, wxID_OK) << "the second OK, with a text, ends the dialog";
    EXPECT_EQ(dlg->m_searchText, "  ");
    dlg->Destroy();
}

TEST(StringPairsDlg, AddingAtTopOrBottomNeedsNoSearchText)
{
    ScopedTestConfig config;
    for (int operation : {ReplaceAddAtTop, ReplaceAddAtBottom}) {
        MessageRecorder recorder;
        auto* dlg = new StringPairsDlg(nullptr);
        dlg->m_searchText = "kept";
        bool disabled = false, enabledAgain = false;
        wxString heldMeanwhile;
        const int result = RunModal(*dlg, [&] {
            EXPECT_TRUE(dlg->m_searchCtrl->IsEnabled());
            // Switching to an adding operation and back shows that the search text is disabled and
            // enabled again and still holds "kept" afterwards.
            ChooseOperation(*dlg, operation);
            disabled = !dlg->m_searchCtrl->IsEnabled();
            ChooseOperation(*dlg, ReplaceHits);
            enabledAgain = dlg->m_searchCtrl->IsEnabled();
            heldMeanwhile = dlg->m_searchCtrl->GetValue();
            // Emptied while hits are replaced, when OK would refuse it. Going back to the adding
            // operation lets OK through without a message, and the empty text is stored.
            dlg->m_searchCtrl->SetValue("");
            ChooseOperation(*dlg, operation);
            Click(dlg->FindWindow(wxID_OK));
        });
        EXPECT_TRUE(disabled) << operation;
        EXPECT_TRUE(enabledAgain) << operation;
        EXPECT_EQ(heldMeanwhile, "kept");
        EXPECT_EQ(result, wxID_OK) << operation;
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(dlg->m_operation, operation);
        EXPECT_EQ(dlg->m_searchText, "");
        dlg->Destroy();
    }
}

TEST(StringPairsDlg, OpensOnThePairsOperation)
{
    ScopedTestConfig config;
    const struct {
        int operation;
        const char* shown;
        bool searchEnabled;
    } cases[] = {
        {ReplaceHits, "Use Search String", true},
        {ReplaceAddAtTop, "Add at top of file", false},
        {ReplaceAddAtBottom, "Add at bottom of file", false},
    };
    for (const auto& c : cases) {
        CStringPair pair;
        pair.searchText = "s";
        pair.operation = c.operation;
        auto* dlg = new StringPairsDlg(nullptr);
        dlg->LoadFrom(pair);
        wxString shown;
        // Starts as the opposite of the expected state, so a loop that never ran its steps would
        // fail.
        bool enabled = !c.searchEnabled;
        RunModal(*dlg, [&] {
            shown = dlg->m_operationChoice->GetStringSelection();
            enabled = dlg->m_searchCtrl->IsEnabled();
            // Escape closes the dialog from inside a multi-line text; had the text swallowed the
            // key, the loop would go on.
            PressEscape(dlg->m_commentCtrl);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(enabled, c.searchEnabled) << c.operation;
        dlg->Destroy();
    }
}

TEST(StringPairsDlg, ControlsAndIdentifiers)
{
    ScopedTestConfig config;
    ScopedHelp help;
    auto* dlg = new StringPairsDlg(nullptr);
    EXPECT_EQ(dlg->GetId(), 10107);
    EXPECT_EQ(dlg->GetTitle(), "Search/Replace");
    EXPECT_EQ(dlg->GetHelpText(), "131197");
    EXPECT_TRUE(dlg->HasFlag(wxRESIZE_BORDER));
    const struct {
        wxWindow* control;
        int id;
    } controls[] = {
        {dlg->m_searchCtrl, 10013},           {dlg->m_replaceCtrl, 10011},
        {dlg->m_caseSensitiveBox, 10108},     {dlg->m_wholeWordBox, 10109},
        {dlg->m_regularExpressionBox, 10110}, {dlg->m_ignoreWhitespaceBox, 10111},
        {dlg->m_htmlModeBox, 10112},          {dlg->m_operationChoice, 10086},
        {dlg->m_commentCtrl, 10114},
    };
    for (const auto& c : controls) {
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(c.control->GetId(), c.id);
    }
    EXPECT_TRUE(dlg->m_searchCtrl->IsMultiLine());
    EXPECT_TRUE(dlg->m_replaceCtrl->IsMultiLine());
    EXPECT_TRUE(dlg->m_commentCtrl->IsMultiLine());
    EXPECT_EQ(dlg->m_operationChoice->GetCount(), 3u);
    for (int id : {wxID_OK, wxID_CANCEL, wxID_HELP})
        EXPECT_NE(dlg->FindWindow(id), nullptr) << id;
    Click(dlg->FindWindow(wxID_HELP));
    EXPECT_EQ(help.controller.calls, std::vector<std::string>{"section 131197"});
    dlg->Destroy();
}

TEST(StringPairsDlg, ANewPairStartsWithEverySwitchOff)
{
    ScopedTestConfig config;
    std::string state;
    // AskNewPair creates the editor itself, so the answerer is where the test gets hold of it.
    // Returning wxID_NONE shows it for real, and the queued steps run in its loop.
    ModalAnswerer answerer([&](wxDialog* dialog) {
        auto* dlg = dynamic_cast<StringPairsDlg*>(dialog);
        if (!dlg)
            return int(wxID_CANCEL);
        // The pointer is captured by value because the local variable is gone when the steps run.
        // The state can be captured by reference, as AskNewPair returns only after the loop has
        // ended.
        dlg->CallAfter([dlg, &state] {
            for (wxCheckBox* box : {dlg->m_caseSensitiveBox, dlg->m_wholeWordBox, dlg->m_regularExpressionBox,
                                    dlg->m_ignoreWhitespaceBox, dlg->m_htmlModeBox})
                state += box->GetValue() ? '1' : '0';
            state += "/" + dlg->m_operationChoice->GetStringSelection().ToStdString();
            state += "/" + dlg->m_searchCtrl->GetValue().ToStdString();
            dlg->m_searchCtrl->SetValue("line 1\nline 2");
            dlg->m_wholeWordBox->SetValue(true);
            Click(dlg->FindWindow(wxID_OK));
        });
        return int(wxID_NONE);
    });
    std::unique_ptr<CStringPair> pair = AskNewPair(nullptr);
    // Five digits for the switches, then the operation, then the search text, which is empty and
    // so leaves the slash at the end.
    EXPECT_EQ(state, "00000/Use Search String/");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->searchText, "line 1\r\nline 2");
    EXPECT_FALSE(pair->caseSensitive);
    EXPECT_TRUE(pair->wholeWord);
    EXPECT_FALSE(pair->ignored);
    EXPECT_EQ(pair->repeatCount, 1);
}

TEST(StringPairsDlg, EditingExchangesTheNineValuesOnlyOnOk)
{
    ScopedTestConfig config;
    CStringPair pair;
    pair.searchText = "old";
    pair.replaceText = "new";
    pair.caseSensitive = true;
    pair.ignoreWhitespace = true;
    pair.operation = ReplaceHits;
    pair.comment = "note";
    // The ignored flag and the repeat count are not among the values the editor exchanges. Both
    // differ from those of a new pair, so a reset would show.
    pair.ignored = true;
    pair.repeatCount = 7;

    // Cancel goes first, because the OK round needs the pair still in its original state: the
    // checks on the opened editor expect "old" both times.
    for (int end : {wxID_CANCEL, wxID_OK}) {
        ModalAnswerer answerer([&](wxDialog* dialog) {
            auto* dlg = dynamic_cast<StringPairsDlg*>(dialog);
            if (!dlg)
                return int(wxID_CANCEL);
            EXPECT_EQ(dlg->m_searchText, "old");
            EXPECT_EQ(dlg->m_replaceText, "new");
            EXPECT_TRUE(dlg->m_caseSensitive);
            EXPECT_TRUE(dlg->m_ignoreWhitespace);
            EXPECT_EQ(dlg->m_comment, "note");
            // The members are changed directly, as the editor ends with `end` without being shown.
            dlg->m_searchText = "changed";
            dlg->m_caseSensitive = false;
            dlg->m_ignoreWhitespace = false;
            dlg->m_regularExpression = true;
            dlg->m_operation = ReplaceAddAtBottom;
            dlg->m_comment = "other";
            return end;
        });
        const bool changed = AskEditPair(nullptr, pair);
        EXPECT_EQ(changed, end == wxID_OK);
        if (end == wxID_CANCEL) {
            EXPECT_EQ(pair.searchText, "old");
            EXPECT_TRUE(pair.caseSensitive);
            EXPECT_EQ(pair.comment, "note");
        }
    }
    EXPECT_EQ(pair.searchText, "changed");
    // The replacement was not changed in the editor, so it must come back as it went in.
    EXPECT_EQ(pair.replaceText, "new");
    EXPECT_FALSE(pair.caseSensitive);
    EXPECT_FALSE(pair.ignoreWhitespace);
    EXPECT_TRUE(pair.regularExpression);
    EXPECT_EQ(pair.operation, ReplaceAddAtBottom);
    EXPECT_EQ(pair.comment, "other");
    EXPECT_TRUE(pair.ignored) << "not the editor's business";
    EXPECT_EQ(pair.repeatCount, 7);
}
