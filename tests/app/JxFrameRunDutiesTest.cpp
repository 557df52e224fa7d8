// What a replace asks of the main window, each duty checked on the real window during a real replace
// over temporary files: the dialog or box it opens (class, id, title, size, caption, text), what
// each answer does to the file, and the progress dialog around the questions.
#include <sys/stat.h>

#include <algorithm>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "FrameTestSupport.h"
#include "dialogs/AllPromptDlg.h"
#include "dialogs/NoFilesDlg.h"
#include "dialogs/ReplaceConfirmationDlg.h"
#include "widgets/ProgressDialogEx.h"

using namespace frametest;
using namespace qmtest;

namespace {

// What was shown, as the user saw it.
struct Shown {
    wxString kind; // "confirmation", "prompt", "box", "notice"
    int id = wxID_ANY;
    wxString title;
    wxString text;
    wxSize size;
    bool hasParent = false;
    long boxButtons = 0; // the buttons of a message box
    int rows = 0;        // the confirmation's rows
    bool progressShown = false;
};

// Walks wxWidgets' global list of top-level windows, because the tests hold no pointer to the
// run's progress dialog. Null means that none exists, which differs from one that exists but is
// hidden.
wxProgressDialogEx* FindProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<wxProgressDialogEx*>(window))
            return progress;
    }
    return nullptr;
}

// Takes the dialog's state by value while it is still open, so a Shown can be checked after the
// dialog has gone. A dialog of some other class leaves kind empty, which then fails a test's
// comparison of kind.
Shown Describe(wxDialog* dialog)
{
    Shown s;
    s.id = dialog->GetId();
    s.title = dialog->GetTitle();
    s.size = dialog->GetSize();
    s.hasParent = dialog->GetParent() != nullptr;
    // Looked up at the moment of the question. progressShown is false both for a hidden progress
    // dialog and for none at all.
    const wxProgressDialogEx* progress = FindProgressDialog();
    s.progressShown = progress && progress->IsShown();
    if (auto* confirm = dynamic_cast<ReplaceConfirmationDlg*>(dialog)) {
        s.kind = "confirmation";
        s.rows = int(confirm->m_results->GetItemCount());
        // Row 1, the second of the confirmation's rows, is where the tests look for the hit's own
        // line: its ending, " one" or " two", tells which hit was asked about.
        s.text = confirm->m_results->GetRowText(1);
    } else if (auto* prompt = dynamic_cast<AllPromptDlg*>(dialog)) {
        s.kind = "prompt";
        s.text = prompt->m_message;
        // Replaces the window title stored above with the caption the prompt was given.
        s.title = prompt->m_caption;
    } else if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        s.kind = "box";
        s.text = box->GetMessage();
        // The style can carry other flags, such as icons, so it is masked down to the button bits;
        // a test can then compare for equality with wxYES_NO | wxCANCEL.
        s.boxButtons = box->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL | wxOK);
    } else if (dynamic_cast<NoFilesDlg*>(dialog)) {
        s.kind = "notice";
    }
    return s;
}

// Gives each test its own settings, folder and window. The tests count on a.txt having exactly two
// hits for "alpha", one per line: hence two confirmations, or a box that speaks of 2 occurrences.
class JxFrameRunDuties : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.File("a.txt", "alpha one\nalpha two\n");
        frame = MakeFrame();
        frame->m_options.searchSubfolders = false;
        // Each run reads the file's state afresh (a cached list keeps what the first walk saw).
        frame->m_cacheFileList = false;
    }
    // Runs before the members are destroyed, so the window goes while its settings and folder
    // still exist.
    void TearDown() override { DestroyFrame(frame); }

    // Runs a replace of alpha by omega, answering every question with answer; returns what was shown.
    std::vector<Shown> Replace(int promptMode, int answer, bool progress = false)
    {
        std::vector<Shown> shown;
        // Must stay in scope until the run has ended, since a question can come up at any point
        // before that. It writes into shown by reference.
        ModalAnswerer answerer([&](wxDialog* dialog) {
            shown.push_back(Describe(dialog));
            // A Yes/No/Cancel box has no OK, so wxID_OK is turned into wxID_YES there, while
            // confirmations and prompts get the answer unchanged. Replace(0, wxID_OK) thus answers
            // OK to both hits and Yes to the file's box. The dialog has to be recorded first, as
            // its kind is read back here.
            return shown.back().kind == "box" ? (answer == wxID_OK ? wxID_YES : answer) : answer;
        });
        frame->m_options.promptMode = promptMode;
        frame->m_options.showProgressWindow = progress;
        SetJob(frame, "alpha", folder.root, "*.txt", "omega");
        SendCommand(frame, ID_REPLACE);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns one.
        EXPECT_TRUE(WaitForRunEnd(frame));
        return shown;
    }

    ScopedTestConfig config;
    Folder folder;
    jxFrame* frame = nullptr;
};

} // namespace

TEST_F(JxFrameRunDuties, EveryHitIsConfirmedInItsDialogWhileTheProgressDialogHides)
{
    const std::vector<Shown> shown = Replace(0, wxID_OK, true);
    // One question per hit, then the file's own question.
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const Shown& s = shown[i];
        EXPECT_EQ(s.kind, "confirmation");
        EXPECT_EQ(s.id, 10098);
        EXPECT_EQ(s.title, "Replace Confirmation");
        EXPECT_TRUE(s.hasParent);
        EXPECT_EQ(s.rows, 3);
        EXPECT_FALSE(s.progressShown) << "the progress dialog steps aside for the question";
    }
    EXPECT_TRUE(shown[0].text.EndsWith(" one")) << shown[0].text;
    EXPECT_TRUE(shown[1].text.EndsWith(" two")) << shown[1].text;
    EXPECT_EQ(shown[2].kind, "box");
    EXPECT_EQ(folder.Read("a.txt"), "omega one\nomega two\n");
    EXPECT_EQ(FindProgressDialog(), nullptr) << "gone with the run";

    // Cancel stops the run with the file as it was.
    folder.File("a.txt", "alpha one\nalpha two\n");
    // The first replace left no "alpha" in the file, so it had to be written anew. Cancel at the
    // first hit suppresses both the second hit's question and the file's own.
    const std::vector<Shown> cancelled = Replace(0, wxID_CANCEL);
    EXPECT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(folder.Read("a.txt"), "alpha one\nalpha two\n");
}

TEST_F(JxFrameRunDuties, QuestionsAndBoxesOfAReplace)
{
    const wxString caption = wxTheApp->GetAppDisplayName();
    struct Case {
        const char* what;
        int promptMode;
        std::function<void()> prepare;
        const char* text; // the start of what the box says
        bool replacedOnYes;
    };
    // Each text is compared as a prefix. The binary content is built with an explicit length of
    // 15, because the NUL after "alpha" would otherwise end the string at 5 characters.
    const Case cases[] = {
        {"per file", 1, [] {}, "Replace 2 occurences in file ", true},
        {"read-only", 1, [&] { chmod(Folder::Bytes(folder.Path("a.txt")).c_str(), 0444); },
         "File is Read-Only, System or Hidden.\nReplace anyway?", true},
        {"binary", 1, [&] { folder.File("a.txt", std::string("alpha\0\x01\x02 bytes\n", 15)); },
         "You are replacing in a binary file.  This can corrupt your file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int answer : {wxID_NO, wxID_OK}) {
            folder.File("a.txt", "alpha one\nalpha two\n");
            chmod(Folder::Bytes(folder.Path("a.txt")).c_str(), 0644);
            // Has to follow the reset of content and mode, or the reset would undo the read-only
            // mode or the binary bytes set here.
            c.prepare();
            // Read after the preparation, so that the binary case is compared with its own bytes
            // and not with the two-line text.
            const std::string before = folder.Read("a.txt");
            const std::vector<Shown> shown = Replace(c.promptMode, answer);
            // Every question is a Yes/No/Cancel box with the program's name as its caption.
            ASSERT_FALSE(shown.empty());
            for (const Shown& s : shown) {
                EXPECT_EQ(s.kind, "box");
                EXPECT_EQ(s.title, caption);
                EXPECT_EQ(s.boxButtons, wxYES_NO | wxCANCEL);
            }
            // The file's own question comes first; the others only once it was answered Yes.
            EXPECT_TRUE(shown[0].text.StartsWith("Replace ")) << shown[0].text;
            // No to the file's question ends the matter for that file, so the read-only and binary
            // questions never appear. After Yes the expected text may be at any position, hence
            // the search through all that was shown.
            if (answer == wxID_NO)
                EXPECT_EQ(shown.size(), 1u);
            else
                EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
                    return s.text.StartsWith(c.text);
                })) << shown.back().text;
            if (answer == wxID_NO)
                EXPECT_EQ(folder.Read("a.txt"), before) << "No leaves the file";
            else
                EXPECT_NE(folder.Read("a.txt"), before) << "Yes replaces";
        }
    }
    chmod(Folder::Bytes(folder.Path("a.txt")).c_str(), 0644);
}

TEST_F(JxFrameRunDuties, AddingTextAtTheTopAsksTheYesToAllPrompt)
{
    frame->m_ownPair.operation = ReplaceAddAtTop;
    // wxID_YES passes through Replace unmapped, so the prompt and the box both get Yes.
    const std::vector<Shown> shown = Replace(0, wxID_YES);
    ASSERT_EQ(shown.size(), 2u) << "the prompt, then the file's own question";
    EXPECT_EQ(shown[0].kind, "prompt");
    EXPECT_EQ(shown[0].id, 10002);
    EXPECT_FALSE(shown[0].hasParent);
    EXPECT_EQ(shown[0].title, wxTheApp->GetAppDisplayName());
    EXPECT_EQ(shown[0].text, "Prepend the replace string to file?");
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_TRUE(folder.Read("a.txt").rfind("omega", 0) == 0) << folder.Read("a.txt");
}

TEST_F(JxFrameRunDuties, AnEmptyFileListShowsTheNoticeUnlessQuiet)
{
    std::vector<Shown> shown;
    ModalAnswerer answerer([&](wxDialog* dialog) {
        shown.push_back(Describe(dialog));
        return wxID_OK;
    });
    SetJob(frame, "alpha", folder.Path("nothing-here"));
    SendCommand(frame, ID_SEARCH);
    // Checked without waiting for a run to end: the notice is expected to open within the command
    // itself.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "notice");
    EXPECT_EQ(shown[0].id, 10070);
    EXPECT_EQ(shown[0].title, "No Files Were Found");
    frame->m_quietMode = true;
    SendCommand(frame, ID_SEARCH);
    ASSERT_TRUE(WaitForRunEnd(frame));
    // shown spans both searches, so a count still at 1 means the quiet one opened nothing.
    EXPECT_EQ(shown.size(), 1u);
}

// Two files in d1 and one in d2, with two hits each, let the question count show how far an answer
// reaches. Of 6 hits, wxID_YES settles the rest of its file (1 + 2 + 2 = 5 questions), wxID_APPLY
// the rest of its folder (1 + 2 = 3) and wxID_YESTOALL the whole run (1). wxID_RETRY, wxID_ABORT
// and wxID_CANCEL have the same reaches but leave the text alone; wxID_OK and wxID_NO settle one
// hit, so all 6 are asked.
TEST_F(JxFrameRunDuties, EachConfirmationAnswerActsOnTheRestOfTheRun)
{
    const std::string original = "alpha 1\nalpha 2\n";
    const std::string first = "omega 1\nalpha 2\n";
    const std::string both = "omega 1\nomega 2\n";
    struct Case {
        int answer; // to the first question; every later hit is answered "Skip this"
        std::string a, b, c;
        // Counts confirmations only, not the boxes asking about a whole file.
        int questions;
    };
    const Case cases[] = {
        {wxID_OK, first, original, original, 6},       {wxID_YES, both, original, original, 5},
        {wxID_APPLY, both, both, original, 3},         {wxID_YESTOALL, both, both, both, 1},
        {wxID_NO, original, original, original, 6},    {wxID_RETRY, original, original, original, 5},
        {wxID_ABORT, original, original, original, 3}, {wxID_CANCEL, original, original, original, 1},
    };
    // The fixture turns this off, but here all the files lie in subfolders.
    frame->m_options.searchSubfolders = true;
    frame->m_options.promptMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        for (const char* name : {"d1/a.txt", "d1/b.txt", "d2/c.txt"})
            folder.File(name, original);
        // The fixture's own a.txt matches the mask too, and its two hits would upset the counts
        // and take the first answer.
        wxRemoveFile(folder.Path("a.txt"));
        int questions = 0;
        ModalAnswerer answerer([&](wxDialog* dialog) {
            // Both returns are made int, since a lambda without a declared return type needs one
            // type throughout.
            if (!dynamic_cast<ReplaceConfirmationDlg*>(dialog))
                return int(wxID_YES); // the file's own question
            return ++questions == 1 ? c.answer : int(wxID_NO);
        });
        SetJob(frame, "alpha", folder.root, "*.txt", "omega");
        SendCommand(frame, ID_REPLACE);
        ASSERT_TRUE(WaitForRunEnd(frame));
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(folder.Read("d1/a.txt"), c.a);
        EXPECT_EQ(folder.Read("d1/b.txt"), c.b);
        EXPECT_EQ(folder.Read("d2/c.txt"), c.c);
    }
}
