// The history field: completion rules, history kept in the configuration, case rules and best size,
// on the real control.
#include "support/GuiTestSupport.h"
#include "support/ScreenLock.h"
#include "widgets/ComboCompletion.h"
#include "widgets/VmComboBox.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <vector>

using namespace qmtest;

namespace {

// One keystroke's situation and the expected decision. lastSeen is the text before the change and
// text the one after it; completed, selFrom and selTo matter just when apply is true.
struct CompletionCase {
    const char* what;
    std::vector<const char*> entries;
    const char* lastSeen;
    const char* text;
    long from, to; // -1: the caret at the end of text
    bool caseSensitive;
    bool apply;
    const char* completed;
    long selFrom, selTo;
};

// Decodes explicitly as UTF-8, so the accented and Greek test texts do not depend on the locale.
wxString U8(const char* s)
{
    return wxString::FromUTF8(s);
}

} // namespace

// Typing "l" after "a" gives "al", which completes to "alpha" with 2 to 5 selected: the typed part
// stays and the next key replaces the rest. Positions count characters, not bytes, so "Été long"
// is selected from 2 to 8 although it takes 10 bytes. The Kelvin literal is split because the e
// after \xaa would be read as part of the escape.
TEST(HistoryCompletion, DecisionTable)
{
    // clang-format off
    const CompletionCase cases[] = {
        {"first key into an emptied field", {"alpha", "alpine"}, "", "a", -1, -1, true, false, "", 0, 0},
        {"second key completes from the first entry", {"alpha", "alpine"}, "a", "al", -1, -1, true, true, "alpha", 2, 5},
        {"list order decides", {"alpine", "alpha"}, "a", "al", -1, -1, true, true, "alpine", 2, 6},
        {"a deletion never completes", {"alpha", "alpine"}, "alp", "al", -1, -1, true, false, "", 0, 0},
        {"caret not at the end", {"alpha"}, "a", "al", 1, 1, true, false, "", 0, 0},
        {"text selected", {"alpha"}, "a", "al", 0, 2, true, false, "", 0, 0},
        {"text unchanged", {"alpha"}, "al", "al", -1, -1, true, false, "", 0, 0},
        {"no entry begins with it", {"alpha", "beta"}, "g", "ga", -1, -1, true, false, "", 0, 0},
        {"an entry shorter than the text", {"al"}, "al", "alp", -1, -1, true, false, "", 0, 0},
        {"an entry equal to the text", {"alp"}, "al", "alp", -1, -1, true, true, "alp", 3, 3},
        {"case-sensitive skips other case", {"Alpha", "alps"}, "a", "al", -1, -1, true, true, "alps", 2, 4},
        {"ignoring case takes the entry's case", {"Alpha", "alps"}, "a", "al", -1, -1, false, true, "Alpha", 2, 5},
        {"only a case change is no change ignoring case", {"ALPS"}, "al", "AL", -1, -1, false, false, "", 0, 0},
        {"a case change is a change with case", {"ALPS"}, "al", "AL", -1, -1, true, true, "ALPS", 2, 4},
        {"non-ASCII letters fold", {"\xc3\x89t\xc3\xa9 long"}, "\xc3\xa9", "\xc3\xa9t", -1, -1, false, true,
         "\xc3\x89t\xc3\xa9 long", 2, 8},
        {"non-ASCII with case", {"\xc3\x89t\xc3\xa9"}, "\xc3\xa9", "\xc3\xa9t", -1, -1, true, false, "", 0, 0},
        {"the Kelvin sign is a k", {"\xe2\x84\xaa" "elvin"}, "k", "ke", -1, -1, false, true, "\xe2\x84\xaa" "elvin", 2, 6},
    };
    // clang-format on
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<wxString> entries;
        for (const char* e : c.entries)
            entries.push_back(U8(e));
        const wxString text = U8(c.text);
        // A negative position becomes the length of the decoded text, in characters. Taking the
        // length of the UTF-8 bytes instead would put the caret past the end for accented texts.
        const long from = c.from < 0 ? long(text.length()) : c.from;
        const long to = c.to < 0 ? long(text.length()) : c.to;
        const HistoryCompletion r =
            DecideHistoryCompletion(entries, text, U8(c.lastSeen), from, to, c.caseSensitive);
        EXPECT_EQ(r.apply, c.apply);
        // The remaining fields are compared when both sides complete; a wrong decision is then
        // reported once, by the check above, without follow-up failures.
        if (r.apply && c.apply) {
            EXPECT_EQ(r.text, U8(c.completed));
            EXPECT_EQ(r.selFrom, c.selFrom);
            EXPECT_EQ(r.selTo, c.selTo);
        }
    }
}

// Folding maps one character to one character, so texts of different length are never equal:
// "straße" has 6 letters and "STRASSE" 7. It also means that a position in the typed text is the
// same position in the matching entry.
TEST(HistoryCompletion, EqualityFoldsEveryScriptButNotLengths)
{
    EXPECT_TRUE(HistoryTextsEqual("ALPHA", "alpha", false));
    EXPECT_FALSE(HistoryTextsEqual("ALPHA", "alpha", true));
    EXPECT_TRUE(HistoryTextsEqual(U8("\xc3\x89T\xc3\x89"), U8("\xc3\xa9t\xc3\xa9"), false)); // ÉTÉ, été
    EXPECT_TRUE(
        HistoryTextsEqual(U8("\xce\xa3\xce\x9f\xce\xa6"), U8("\xcf\x83\xce\xbf\xcf\x86"), false)); // ΣΟΦ, σοφ
    // The literal is broken before the last e, a hex digit that would otherwise join the \x9f
    // escape.
    EXPECT_FALSE(HistoryTextsEqual(U8("stra\xc3\x9f"
                                      "e"),
                                   "STRASSE", false));
    EXPECT_FALSE(HistoryTextsEqual("alpha", "alph", false));
    // Both sides are folded, entry and typed text alike: "Été" begins with "éT".
    EXPECT_TRUE(HistoryEntryStartsWith(U8("\xc3\x89t\xc3\xa9"), U8("\xc3\xa9T"), false));
    EXPECT_FALSE(HistoryEntryStartsWith("al", "alp", false));
}

namespace {

// A real combo box in a hidden frame, next to a text field that serves as the window focus moves
// to. Events are mostly handed to the combo directly, so the frame is shown just for the typing
// test.
class ComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "combo", wxDefaultPosition, wxSize(400, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        combo = new VmComboBox(frame, 10013, wxString(), wxDefaultPosition, wxDefaultSize, wxArrayString(),
                               wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
        other = new wxTextCtrl(frame, wxID_ANY);
        sizer->Add(combo, 0, wxEXPAND | wxALL, 5);
        sizer->Add(other, 0, wxEXPAND | wxALL, 5);
        frame->SetSizer(sizer);
    }
    // The sizer and the child windows go with the frame, including extra combo boxes created with
    // new under it.
    void TearDown() override { frame->Destroy(); }

    // A copy of the drop-down list from top to bottom, so that whole histories, order included,
    // compare in one step.
    std::vector<wxString> Items() const
    {
        std::vector<wxString> items;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            items.push_back(combo->GetString(i));
        return items;
    }

    // Being a member, the configuration exists before SetUp builds the combo box and lasts until
    // after TearDown.
    ScopedTestConfig config;
    wxFrame* frame = nullptr;
    VmComboBox* combo = nullptr;
    wxTextCtrl* other = nullptr;
};

using Strings = std::vector<wxString>;

} // namespace

TEST_F(ComboTest, InitialOptions)
{
    EXPECT_EQ(combo->GetHistoryLength(), 10);
    EXPECT_TRUE(combo->IsCompletingWhileTyping());
    EXPECT_TRUE(combo->IsCommittingOnLeaving());
    EXPECT_TRUE(combo->IsCaseSensitive());
    // All four values differ from the initial ones, so an option that Setup ignored would show.
    combo->Setup(5, false, false, false);
    EXPECT_EQ(combo->GetHistoryLength(), 5);
    EXPECT_FALSE(combo->IsCompletingWhileTyping());
    EXPECT_FALSE(combo->IsCommittingOnLeaving());
    EXPECT_FALSE(combo->IsCaseSensitive());
}

TEST_F(ComboTest, CommitKeepsOrderForSameCaseAndAddsOtherCase)
{
    // An empty text is refused and reported with false, leaving the list as it was.
    EXPECT_FALSE(combo->AddToHistory(""));
    EXPECT_EQ(combo->GetCount(), 0u);
    // New entries go on top, so the list reads from newest to oldest.
    combo->AddToHistory("alpha");
    combo->AddToHistory("beta");
    EXPECT_EQ(Items(), (Strings{"beta", "alpha"}));

    // ChangeValue sets the text without sending a text event, so what follows is the work of
    // Commit alone.
    combo->ChangeValue("alpha");
    combo->Commit();
    EXPECT_EQ(Items(), (Strings{"beta", "alpha"})) << "an entry is never moved";
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(combo->GetValue(), "alpha");

    // Case counts by default, so "Alpha" is a new entry beside "alpha" and goes on top.
    combo->ChangeValue("Alpha");
    combo->Commit();
    EXPECT_EQ(Items(), (Strings{"Alpha", "beta", "alpha"}));
    EXPECT_EQ(combo->GetSelection(), 0);

    combo->ChangeValue("");
    combo->Commit();
    EXPECT_EQ(combo->GetCount(), 3u) << "an empty text never enters the history";
}

// SetValue puts its text into the history by itself, without a Commit. Had the p been typed after
// "al", the field would have completed to "alphabet"; a text set by the program must not trigger
// that.
TEST_F(ComboTest, SetValueEntersHistoryAndNeverCompletes)
{
    combo->AddToHistory("alphabet");
    combo->ChangeValue("al");
    combo->Commit(); // "al" is now the text completion compares with
    combo->SetValue("alp");
    EXPECT_EQ(combo->GetValue(), "alp") << "a text the program puts in is shown as it is";
    EXPECT_EQ(Items(), (Strings{"alp", "al", "alphabet"}));
}

TEST_F(ComboTest, SaveWritesUpToLengthAndKeepsHigherKeys)
{
    wxConfigBase& cfg = config.Config();
    // Both keys lie above the length of 5 set below, so saving must neither overwrite nor remove
    // them.
    cfg.Write("Search_Current6", "old six");
    cfg.Write("Search_Current7", "old seven");

    combo->Setup(5, true, false, true);
    // Added from "g" to "a" so that "a" ends on top and the list reads in alphabetical order.
    for (const char* t : {"g", "f", "e", "d", "c", "b", "a"})
        combo->AddToHistory(t);
    combo->ChangeValue("typed");
    // The two names form the keys: Search_Current1 and up hold the entries, and Search_Current
    // without a number holds the current text.
    combo->SaveHistory("Search", "Current");

    // The text is committed first, so it is entry 1.
    const char* expected[] = {"typed", "a", "b", "c", "d"};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(cfg.Read(wxString::Format("Search_Current%d", n)), expected[n - 1]) << n;
    EXPECT_EQ(cfg.Read("Search_Current6"), "old six");
    EXPECT_EQ(cfg.Read("Search_Current7"), "old seven");
    EXPECT_EQ(cfg.Read("Search_Current"), "typed");
    // Looks into the file itself, because Read may be answered from the configuration object's
    // memory before anything has been written out.
    EXPECT_NE(config.FileText().find("Search_Current5=d"), std::string::npos) << "flushed at once";

    // A longer history reads the keys kept above the old length back.
    auto* longer = new VmComboBox(frame, wxID_ANY);
    // The length must be set before loading, since it decides how many numbered keys are read.
    // With 7, the two old keys become entries again.
    longer->Setup(7, true, false, true);
    longer->LoadHistory("Search", "Current");
    std::vector<wxString> items;
    for (unsigned i = 0; i < longer->GetCount(); ++i)
        items.push_back(longer->GetString(i));
    EXPECT_EQ(items, (Strings{"typed", "a", "b", "c", "d", "old six", "old seven"}));
    EXPECT_EQ(longer->GetValue(), "typed");

    // Saving without names uses the ones given when loading.
    longer->ChangeValue("new");
    longer->SaveHistory();
    EXPECT_EQ(cfg.Read("Search_Current1"), "new");
    EXPECT_EQ(cfg.Read("Search_Current7"), "old six");
    EXPECT_EQ(cfg.Read("Search_Current"), "new");
}

TEST_F(ComboTest, LoadSkipsEmptyKeysAndFindsTheCurrentTextIgnoringCase)
{
    wxConfigBase& cfg = config.Config();
    cfg.Write("Path_Current1", "beta");
    // An empty key in the middle is skipped, and reading goes on to key 3.
    cfg.Write("Path_Current2", "");
    cfg.Write("Path_Current3", "alpha");
    cfg.Write("Path_Current", "ALPHA");
    // Both the text and the entry must be gone after loading: the stored history replaces the list
    // and is not merged into it.
    combo->ChangeValue("left over");
    combo->AddToHistory("left over");

    // An empty out text receives the stored current text, "ALPHA", while the field shows the
    // matching entry "alpha". The match ignores case even though the combo box is case-sensitive
    // here.
    wxString out;
    combo->LoadHistory("Path", "Current", &out);
    EXPECT_EQ(Items(), (Strings{"beta", "alpha"}));
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(combo->GetValue(), "alpha") << "the entry is shown as it is listed";
    EXPECT_EQ(out, "ALPHA");

    // A current text that is not listed goes on top; an out text already set is kept.
    cfg.Write("Path_Current", U8("\xc3\x89T\xc3\x89"));  // ÉTÉ
    cfg.Write("Path_Current2", U8("\xc3\xa9t\xc3\xa9")); // été
    wxString kept = "kept";
    // Empty names stand for those of the previous load, so the Path keys are read again. "ÉTÉ"
    // matches the listed "été", so no further entry is added.
    combo->LoadHistory(wxString(), wxString(), &kept);
    EXPECT_EQ(Items(), (Strings{"beta", U8("\xc3\xa9t\xc3\xa9"), "alpha"}))
        << "the program's own fold finds it";
    EXPECT_EQ(combo->GetValue(), U8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(kept, "kept");

    // No entry matches "gamma" in any case, so it is put above the three stored ones and selected
    // as the current text.
    cfg.Write("Path_Current", "gamma");
    combo->LoadHistory();
    EXPECT_EQ(Items(), (Strings{"gamma", "beta", U8("\xc3\xa9t\xc3\xa9"), "alpha"}));
    EXPECT_EQ(combo->GetValue(), "gamma");
}

TEST_F(ComboTest, LoadWithoutNamesDoesNothing)
{
    // With both names empty the first key would come out as "_1". Planting an entry there makes a
    // load that wrongly goes ahead visible in the list.
    config.Config().Write("_1", "stray");
    combo->AddToHistory("kept");
    combo->LoadHistory();
    EXPECT_EQ(Items(), (Strings{"kept"}));
    combo->LoadHistory("Mask");
    EXPECT_EQ(Items(), (Strings{"kept"})) << "an entry name is needed too";
}

TEST_F(ComboTest, LeavingForAnotherWindowCommits)
{
    combo->ChangeValue("one");
    // A kill-focus event names the window that gains the focus. With another window of the program
    // named there, the text is committed.
    wxFocusEvent toOther(wxEVT_KILL_FOCUS, combo->GetId());
    toOther.SetEventObject(combo);
    toOther.SetWindow(other);
    combo->GetEventHandler()->ProcessEvent(toOther);
    EXPECT_EQ(Items(), (Strings{"one"}));

    combo->ChangeValue("two");
    // No window is set here, which is how the event looks when the focus goes to another program.
    // "two" stays in the field, uncommitted.
    wxFocusEvent toNowhere(wxEVT_KILL_FOCUS, combo->GetId());
    toNowhere.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(toNowhere);
    EXPECT_EQ(Items(), (Strings{"one"})) << "focus leaving the program commits nothing";

    // The third argument turns off committing on leaving. The first event is sent again with "two"
    // still in the field, and the history must stay as it is.
    combo->Setup(10, true, false, true);
    combo->GetEventHandler()->ProcessEvent(toOther);
    EXPECT_EQ(Items(), (Strings{"one"}));
}

TEST_F(ComboTest, BestSizeFollowsEntriesAndKeepsTheThemeHeight)
{
    const int charWidth = combo->GetCharWidth();
    const wxSize empty = combo->GetBestSize();
    // Without entries the text width is 100 pixels plus five average characters;
    // GetSizeFromTextSize adds the borders and the drop-down button.
    EXPECT_EQ(empty.x, combo->GetSizeFromTextSize(100 + 5 * charWidth).x);

    // A child on the stack is fine here: it is destroyed at the end of the test and takes itself
    // off the frame's child list before TearDown destroys the frame.
    wxComboBox plain(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxArrayString(),
                     wxCB_DROPDOWN);
    EXPECT_GE(empty.y, plain.GetBestSize().y) << "never below the theme's height for a combo box";
    EXPECT_GE(empty.y, combo->GetCharHeight() + 8);

    // An entry of 60 characters counts with its first 40, so one very long text cannot stretch the
    // field without limit. The height does not depend on the entries.
    const wxString sixty(wxUniChar('W'), 60);
    combo->AddToHistory(sixty);
    const wxSize withLong = combo->GetBestSize();
    const int forty = combo->GetTextExtent(sixty.Left(40)).x;
    EXPECT_EQ(withLong.x, combo->GetSizeFromTextSize(forty + 5 * charWidth).x);
    EXPECT_GT(withLong.x, empty.x);
    EXPECT_EQ(withLong.y, empty.y);
}

// Typing through the toolkit: the second key completes, a deletion does not.
TEST_F(ComboTest, TypingCompletesFromHistory)
{
    ScreenLock screen;
    combo->AddToHistory("alpine");
    // Added last, "alpha" is on top and wins over "alpine" when "al" is completed.
    combo->AddToHistory("alpha");
    // Starts from an empty field, so that the a below counts as the first key.
    combo->ChangeValue("");
    frame->Show();
    frame->Raise();

    ASSERT_TRUE(PressKey(combo, 'a', [&] { return combo->GetValue() == "a"; }));
    // Waits a little longer, so a completion arriving late would still be caught by the check.
    PumpFor(50);
    EXPECT_EQ(combo->GetValue(), "a") << "the first key never completes";

    ASSERT_TRUE(PressKey(combo, 'l', [&] { return combo->GetValue() == "alpha"; }));
    long from = 0, to = 0;
    // The form with two pointers gives the selected text range, unlike GetSelection() without
    // arguments, which gives the list index. Here 2 to 5 is "pha".
    combo->GetSelection(&from, &to);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 5);

    // The first Backspace removes the selected "pha", the second the "l".
    ASSERT_TRUE(PressKey(combo, WXK_BACK, [&] { return combo->GetValue() == "al"; }));
    // "al" is left after the first Backspace and is again the beginning of "alpha". If deletions
    // completed, the text would spring back and could never be shortened.
    ASSERT_TRUE(PressKey(combo, WXK_BACK, [&] { return combo->GetValue() == "a"; }));
    PumpFor(50);
    EXPECT_EQ(combo->GetValue(), "a") << "deleting never completes";
}
