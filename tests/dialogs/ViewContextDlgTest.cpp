// The view-context window for real: a hit shown and marked, the save question when moving to another
// file, a failed load that leaves nothing to save, its options, and the line-ending question.
#include "dialogs/ViewContextDlg.h"

#include "DialogTestSupport.h"
#include "support/HelpRecorder.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/fontpicker.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "dialogs/IncLineEndingsDlg.h"
#include "dialogs/ViewContextOptionsDlg.h"
#include "widgets/VmStc.h"

using namespace qmtest;

namespace {

// Binary mode keeps marks and CR LF pairs exactly as stored, which the byte comparisons below
// depend on. A file that cannot be opened reads as an empty string, so a missing file has to be
// checked with wxFileExists instead.
std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.ToStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The stream closes on return, so the next statement, be it a load or
// a shell command, sees the complete file.
void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.ToStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A hit list whose header rows are null records. It owns the records and the dialog is given only
// a plain pointer to it, so each test declares the list before the dialog to make it outlive the
// dialog.
class Hits : public ContextHitList {
public:
    void AddHeader() { rows.push_back(nullptr); }
    // The line counts from 1, the column from 0, and both column and length count characters
    // rather than bytes.
    void AddHit(const CSharedPath& path, int64_t line, int64_t column, int64_t length)
    {
        auto hit = std::make_unique<CContextHitInfo>();
        hit->path = path;
        hit->line = line;
        hit->offset = column;
        hit->matchLength = length;
        rows.push_back(std::move(hit));
    }
    int64_t GetRowCount() const override { return int64_t(rows.size()); }
    // A header row and a row outside the list both give null, so callers need no range check of
    // their own.
    const CContextHitInfo* GetHit(int64_t row) const override
    {
        return row >= 0 && row < GetRowCount() ? rows[size_t(row)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CContextHitInfo>> rows;
};

std::string EightyLines()
{
    std::string text;
    for (int i = 1; i <= 80; ++i)
        text += "line " + std::to_string(i) + (i == 57 ? " caf\xC3\xA9 target here" : " filler") + "\n";
    return "\xEF\xBB\xBF" + text;
}

// Two files: rows 0 run header, 1 file header, 2..5 hits of the first, 6 file header, 7 a hit of the second.
struct Fixture {
    Fixture()
    {
        const wxString folder = MakeTempFolder("ctxdlg");
        first = folder + "/first.txt";
        second = folder + "/second.txt";
        WriteBytes(first, EightyLines());
        WriteBytes(second, "alpha\nbeta gamma\n");
        const CSharedPath firstPath(first), secondPath(second);
        hits.AddHeader();
        hits.AddHeader();
        hits.AddHit(firstPath, 55, 0, 4);
        hits.AddHit(firstPath, 57, 13, 6); // "target", after "café"
        hits.AddHit(firstPath, 57, 0, 4);
        hits.AddHit(firstPath, 60, 0, 4);
        hits.AddHeader();
        hits.AddHit(secondPath, 2, 5, 5);
    }
    wxString first, second;
    Hits hits;
};

// The raw selection is UTF-8 and is decoded up to its first NUL, which is enough for the plain
// words selected here.
wxString Selected(VmStc* editor)
{
    const wxCharBuffer bytes = editor->GetSelectedTextRaw();
    return wxString::FromUTF8(bytes.data());
}

// MarkerGet returns one bit per marker number, so marker 4 is tested with 16. Lines count from 0
// here, one less than in the hits.
bool HasMarker(VmStc* editor, int line, int marker)
{
    return (editor->MarkerGet(line) & (1 << marker)) != 0;
}

} // namespace

TEST(ViewContextDlg, AHitOnLine57IsSelectedWholeAndMarkedWithTheFilesOtherHits)
{
    ScopedTestConfig config;
    ScopedHelp help;
    Fixture f;
    ViewContextDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetId(), ID_VIEW_CONTEXT_DLG);
    EXPECT_EQ(dlg.GetHelpText(), "131181");
    dlg.m_hits = &f.hits;
    dlg.GoToHit(3, true);
    VmStc* editor = dlg.GetEditor();
    EXPECT_EQ(dlg.m_currentRow, 3);
    EXPECT_EQ(dlg.GetFileLabel()->GetLabel(), f.first);
    EXPECT_EQ(editor->GetLineCount(), 81);
    EXPECT_EQ(Selected(editor), "target");
    EXPECT_EQ(editor->LineFromPosition(editor->GetSelectionStart()), 56);
    EXPECT_TRUE(HasMarker(editor, 56, kViewContextHitMarker));
    EXPECT_TRUE(HasMarker(editor, 54, kViewContextOtherHitMarker));
    EXPECT_TRUE(HasMarker(editor, 59, kViewContextOtherHitMarker));
    EXPECT_FALSE(HasMarker(editor, 56, kViewContextOtherHitMarker)) << "another hit on the shown line";
    EXPECT_FALSE(HasMarker(editor, 55, kViewContextHitMarker));
    EXPECT_GT(editor->GetMarginWidth(0), 0) << "line numbers for a text from line 1";
    // The mask has one bit per marker: 48 is 16 + 32, so this margin shows markers 4 and 5 and no
    // others.
    EXPECT_EQ(editor->GetMarginMask(1), 48);
    EXPECT_FALSE(editor->GetModify());
    EXPECT_FALSE(editor->GetReadOnly());
    EXPECT_TRUE(dlg.GetPreviousButton()->IsEnabled());
    EXPECT_TRUE(dlg.GetNextButton()->IsEnabled());

    // Another hit of the same file, loaded whole: no load, no question.
    ModalAnswerer none([](wxDialog*) { return wxID_CANCEL; });
    // Makes the text modified, so that a needless question would come up on the next move.
    // Answered with cancel, it would raise the count and hold the dialog on row 3.
    editor->AppendText("edited");
    dlg.GoToHit(5, false);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(dlg.m_currentRow, 5);
    EXPECT_TRUE(editor->GetModify()) << "the edit is still there";
    EXPECT_TRUE(HasMarker(editor, 59, kViewContextHitMarker));
}

TEST(ViewContextDlg, MovingToAnotherFileWithEditsAsksAndCancelStaysNoReloadsYesSaves)
{
    ScopedTestConfig config;
    // Cancel stays on row 5 with the edit kept, no moves on and drops it, yes writes it first.
    // Next from row 5 lands on row 7 because row 6 is a file header without a record.
    const struct {
        int answer;
        int64_t row;
        bool saved;
    } cases[] = {{wxID_CANCEL, 5, false}, {wxID_NO, 7, false}, {wxID_YES, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Fixture f;
        const std::string original = ReadBytes(f.first);
        ViewContextDlg dlg(nullptr);
        dlg.m_hits = &f.hits;
        dlg.GoToHit(5, true);
        // The caret goes to the very start so that the X becomes the first shown character. The
        // mark is not part of the view, so the saved file must have the X after the three mark
        // bytes, not before them.
        dlg.GetEditor()->DocumentStart();
        dlg.GetEditor()->AddText("X");
        wxString question;
        // Set up after the first load, so the count covers only the move to the other file.
        ModalAnswerer answer([&](wxDialog* d) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(d))
                question = box->GetMessage();
            return c.answer;
        });
        wxCommandEvent next(wxEVT_BUTTON, ID_VIEW_CONTEXT_NEXT);
        dlg.GetEventHandler()->ProcessEvent(next);
        EXPECT_EQ(answer.Count(), 1);
        EXPECT_EQ(question, "Save changes?");
        EXPECT_EQ(dlg.m_currentRow, c.row);
        if (c.row == 7) {
            EXPECT_EQ(Selected(dlg.GetEditor()), "gamma");
            EXPECT_FALSE(dlg.GetNextButton()->IsEnabled()) << "the last hit row";
            EXPECT_FALSE(dlg.GetEditor()->GetModify());
        } else {
            EXPECT_TRUE(dlg.GetEditor()->GetModify());
        }
        // Only yes may touch the disk. substr(3) skips the original mark, which the expected text
        // already supplies ahead of the X.
        EXPECT_EQ(ReadBytes(f.first), c.saved ? "\xEF\xBB\xBFX" + original.substr(3) : original);
    }
}

TEST(ViewContextDlg, AFailedLoadClearsTheViewSoThatNothingIsSavedUnderTheNewName)
{
    ScopedTestConfig config;
    Fixture f;
    Hits hits;
    // The name lies in an existing folder, so a mistaken save could really create the file and the
    // final existence check would notice it.
    const wxString missing = wxFileName(f.second).GetPath() + "/gone.txt";
    hits.AddHit(CSharedPath(f.second), 1, 0, 5);
    hits.AddHit(CSharedPath(missing), 1, 0, 5);
    ViewContextDlg dlg(nullptr);
    dlg.m_hits = &hits;
    dlg.GoToHit(0, true);
    // No lets the move go on without saving, so the load of the missing file is reached with the
    // first file's edits still in the view.
    ModalAnswerer answer([](wxDialog*) { return wxID_NO; });
    dlg.GetEditor()->AppendText("edits of the first file");
    dlg.GoToHit(1, false);
    EXPECT_EQ(dlg.m_currentRow, 1);
    // An empty, read-only and unmodified view is what keeps the first file's text from being
    // written under the name of the missing one.
    EXPECT_EQ(dlg.GetEditor()->GetLength(), 0);
    EXPECT_TRUE(dlg.GetEditor()->GetReadOnly());
    EXPECT_FALSE(dlg.GetEditor()->GetModify());
    // With nothing to save the result is wxYES, the same as after a successful save, so a caller
    // may simply go on.
    EXPECT_EQ(dlg.AskSaveChanges(), wxYES);
    EXPECT_FALSE(wxFileExists(missing));
}

TEST(ViewContextDlg, AFailedSaveSaysSoAndKeepsTheEdits)
{
    ScopedTestConfig config;
    Fixture f;
    ViewContextDlg dlg(nullptr);
    dlg.m_hits = &f.hits;
    dlg.GoToHit(7, true);
    dlg.GetEditor()->AppendText("\xE4\xB8\xAD"); // the unmarked file is single-byte text
    // Taken after the edit, but the edit lives only in the editor, so these are still the
    // untouched bytes on disk.
    const std::string original = ReadBytes(f.second);
    std::vector<wxString> messages;
    ModalAnswerer answer([&](wxDialog* d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(d))
            messages.push_back(box->GetMessage());
        return wxID_YES;
    });
    // The user said yes, yet the failed save is returned as wxCANCEL, so the caller stays where it
    // is and the edits are not lost.
    EXPECT_EQ(dlg.AskSaveChanges(), wxCANCEL);
    // Must stop the test on a mismatch, since the next line indexes the second message: first the
    // save question, then the reason for the failure.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].Contains("encoding cannot hold"));
    EXPECT_TRUE(dlg.GetEditor()->GetModify());
    EXPECT_EQ(ReadBytes(f.second), original);
}

TEST(ViewContextDlg, TheFontAndTabWidthComeFromTheSettingsAndAreWrittenWhenMissing)
{
    {
        ScopedTestConfig config;
        ViewContextDlg dlg(nullptr);
        // Reading with a default of 0 tells a value the constructor has stored from one that is
        // merely assumed: an unwritten key would give 0, not 4.
        EXPECT_EQ(config.Config().ReadLong("View context tab spaces", 0), 4);
        EXPECT_EQ(config.Config().Read("View context font", ""), wxSWISS_FONT->GetNativeFontInfoDesc());
        EXPECT_EQ(dlg.GetEditor()->GetTabWidth(), 4);
    }
    {
        ScopedTestConfig config;
        // Stored before the dialog is built, because the constructor is what applies the settings
        // and fills in missing ones.
        config.Config().Write("View context font", "Monospace 13");
        config.Config().Write("View context tab spaces", 7L);
        ViewContextDlg dlg(nullptr);
        EXPECT_EQ(dlg.GetEditor()->GetTabWidth(), 7);
        EXPECT_EQ(dlg.GetEditor()->StyleGetFaceName(0), "Monospace");
        EXPECT_EQ(dlg.GetEditor()->StyleGetSize(0), 13);
        EXPECT_EQ(config.Config().Read("View context font", ""), "Monospace 13");
    }
}

TEST(ViewContextDlg, OptionsOkWithoutChangesWritesNothingAndATabOf12IsStored)
{
    ScopedTestConfig config;
    ViewContextDlg dlg(nullptr);
    // Taken after the constructor has written its defaults, otherwise those would show up as a
    // change made by the options.
    const std::string before = config.FileText();
    // Builds an answer that lets the real options dialog run: the click is queued with CallAfter
    // and handled once the dialog's own event loop is going, and wxID_NONE stands for no answer
    // given in its place. A tab of 0 leaves the spin control alone; any other dialog is cancelled.
    const auto pressOk = [](int tab) {
        return [tab](wxDialog* d) {
            auto* options = dynamic_cast<ViewContextOptionsDlg*>(d);
            if (!options)
                return int(wxID_CANCEL);
            d->CallAfter([options, tab] {
                if (tab)
                    options->GetTabSpin()->SetValue(tab);
                Click(options->FindWindow(wxID_OK));
            });
            return int(wxID_NONE);
        };
    };
    {
        ModalAnswerer answer(pressOk(0));
        SendCommand(&dlg, wxID_PREFERENCES, wxEVT_BUTTON);
    }
    EXPECT_EQ(config.FileText(), before);
    {
        ModalAnswerer answer(pressOk(12));
        SendCommand(&dlg, wxID_PREFERENCES, wxEVT_BUTTON);
    }
    EXPECT_EQ(dlg.GetEditor()->GetTabWidth(), 12);
    EXPECT_EQ(config.Config().ReadLong("View context tab spaces", 0), 12);
}

TEST(ViewContextDlg, OptionsDialogReturnsTheTabOnOkOnlyAndClampsIt)
{
    ScopedTestConfig config;
    ScopedHelp help;
    wxFont font = *wxSWISS_FONT;
    ViewContextOptionsDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetHelpText(), "131230");
    // The dialog works on the caller's font through a pointer, so the font has to outlive it.
    dlg.m_font = &font;
    dlg.m_tabSize = 4;
    // Escape must discard the 12 already typed, so the member still holds the 4 it was given.
    EXPECT_EQ(RunModal(dlg,
                       [&] {
                           dlg.GetTabSpin()->SetValue(12);
                           PressEscape(&dlg);
                       }),
              wxID_CANCEL);
    EXPECT_EQ(dlg.m_tabSize, 4);
    // The tab width is held to 1 to 20: 25 becomes 20, 0 becomes 1, and 12 passes unchanged.
    for (const auto& [typed, kept] : {std::pair{25, 20}, {0, 1}, {12, 12}}) {
        EXPECT_EQ(RunModal(dlg,
                           [&, typed = typed] {
                               dlg.GetTabSpin()->SetValue(typed);
                               Click(dlg.FindWindow(wxID_OK));
                           }),
                  wxID_OK);
        EXPECT_EQ(dlg.m_tabSize, kept) << typed;
    }
    EXPECT_TRUE(font.IsOk());

    // Leaving m_font unset is allowed: OK must still close the dialog without writing through the
    // null pointer.
    ViewContextOptionsDlg unowned(nullptr);
    EXPECT_EQ(RunModal(unowned, [&] { Click(unowned.FindWindow(wxID_OK)); }), wxID_OK)
        << "no font to copy into";
}

TEST(ViewContextDlg, LineEndingsQuestionGivesTheStyleOnYesOnly)
{
    ScopedTestConfig config;
    ScopedHelp help;
    for (int choice = 0; choice < 3; ++choice) {
        // A new dialog for each choice, as the check of the preselected entry 1 only holds before
        // a selection is made.
        IncLineEndingsDlg dlg(nullptr);
        EXPECT_EQ(dlg.GetHelpText(), "131229");
        EXPECT_EQ(RunModal(dlg,
                           [&] {
                               EXPECT_EQ(dlg.GetChoice()->GetSelection(), 1);
                               dlg.GetChoice()->SetSelection(choice);
                               Click(dlg.FindWindow(wxID_YES));
                           }),
                  wxID_YES);
        // The member is the index from 0 to 2, while the loader's styles run from 1 to 3 with 0
        // for leaving the file alone, so index 0 stands for style 1, LF.
        EXPECT_EQ(dlg.m_choice + 1, choice + 1);
    }
    IncLineEndingsDlg no(nullptr);
    EXPECT_EQ(RunModal(no, [&] { Click(no.FindWindow(wxID_NO)); }), wxID_NO);
    IncLineEndingsDlg escape(nullptr);
    // Any result but yes will do for Escape, since yes alone leads to a rewrite.
    EXPECT_NE(RunModal(escape, [&] { PressEscape(&escape); }), wxID_YES);
}

TEST(ViewContextDlg, MixedLineEndsAreAskedOnceOnLoadAndYesRewritesTheFile)
{
    ScopedTestConfig config;
    const wxString path = MakeTempFolder("ctxdlg") + "/mixed.txt";
    for (int answer : {wxID_NO, wxID_YES}) {
        // Written anew for each answer, as the yes round changes it. Two lines end in CR LF and
        // one in LF, which makes the file mixed.
        WriteBytes(path, "a\r\nb\r\nc\n");
        Hits hits;
        hits.AddHit(CSharedPath(path), 2, 0, 1);
        ViewContextDlg dlg(nullptr);
        dlg.m_hits = &hits;
        ModalAnswerer answerer([&](wxDialog* d) {
            if (auto* question = dynamic_cast<IncLineEndingsDlg*>(d)) {
                // The question is answered without being run, so the choice is put straight into
                // the member its caller reads. Index 0 asks for LF.
                question->m_choice = 0;
                return answer;
            }
            return int(wxID_CANCEL);
        });
        dlg.GoToHit(0, true);
        EXPECT_EQ(answerer.Count(), 1);
        EXPECT_EQ(ReadBytes(path), answer == wxID_YES ? "a\nb\nc\n" : "a\r\nb\r\nc\n");
        EXPECT_EQ(Selected(dlg.GetEditor()), "b");
    }
}

// A member of a zip archive: shown from a copy, edited, and written back into its archive; an
// archive gone meanwhile is reported and nothing is written.
TEST(ViewContextDlg, AnArchiveMemberIsEditedAndWrittenBackIntoItsArchive)
{
    ScopedTestConfig config;
    const wxString folder = MakeTempFolder("ctxzip");
    WriteBytes(folder + "/notes.txt", "alpha\nbeta gamma\n");
    const wxString archive = folder + "/arch.zip";
    // The loose notes.txt is removed after zipping, so the text can only come from the archive.
    // The test needs sh and zip, and stops here without them.
    ASSERT_EQ(
        wxExecute("sh -c 'cd \"" + folder + "\" && zip -q arch.zip notes.txt && rm notes.txt'", wxEXEC_SYNC),
        0);
    const wxString extraction = MakeTempFolder("ctxzip-copies");

    for (const bool archiveGone : {false, true}) {
        SCOPED_TRACE(archiveGone);
        Hits hits;
        // A member is named by the archive's path, " | " and its name inside; the two getters
        // checked below return the parts.
        hits.AddHit(CSharedPath(archive + " | notes.txt"), 2, 5, 5);
        ViewContextDlg dlg(nullptr);
        dlg.m_hits = &hits;
        dlg.m_extractionFolder = extraction;
        dlg.GoToHit(0, true);
        EXPECT_EQ(dlg.GetArchivePath(), archive);
        EXPECT_EQ(dlg.GetMemberName(), "notes.txt");
        EXPECT_EQ(Selected(dlg.GetEditor()), "gamma");
        dlg.GetEditor()->AppendText("delta\n");
        const wxString moved = folder + "/moved.zip";
        // The archive disappears between loading and saving. The copy in the extraction folder is
        // still there, so only the write back can fail.
        if (archiveGone)
            ASSERT_TRUE(wxRenameFile(archive, moved));
        std::vector<wxString> messages;
        ModalAnswerer answer([&](wxDialog* d) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(d))
                messages.push_back(box->GetMessage());
            return wxID_YES;
        });
        if (archiveGone) {
            EXPECT_EQ(dlg.AskSaveChanges(), wxCANCEL);
            EXPECT_GE(messages.size(), 2u) << "the question, then what went wrong";
            EXPECT_FALSE(wxFileExists(archive)) << "no archive made in its place";
            // Back to its old name, so the archive is in place again whatever runs next.
            ASSERT_TRUE(wxRenameFile(moved, archive));
        } else {
            EXPECT_EQ(dlg.AskSaveChanges(), wxYES);
            wxArrayString output;
            wxExecute("unzip -p \"" + archive + "\" notes.txt", output, wxEXEC_SYNC);
            // wxExecute returns lines without their ends, so the joined text lacks the LF that
            // follows "delta" in the member.
            EXPECT_EQ(wxJoin(output, '\n'), "alpha\nbeta gamma\ndelta") << "the member holds the edit";
        }
    }
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxFileName::Rmdir(extraction, wxPATH_RMDIR_RECURSIVE);
}

// A chosen "Unzip Dir" that is not there yet is made, and the member is shown from a copy in it.
TEST(ViewContextDlg, AMissingUnzipDirIsMadeForTheMembersCopy)
{
    ScopedTestConfig config;
    const wxString folder = MakeTempFolder("ctxunzip");
    WriteBytes(folder + "/notes.txt", "alpha\nbeta gamma\n");
    ASSERT_EQ(
        wxExecute("sh -c 'cd \"" + folder + "\" && zip -q arch.zip notes.txt && rm notes.txt'", wxEXEC_SYNC),
        0);
    Hits hits;
    hits.AddHit(CSharedPath(folder + "/arch.zip | notes.txt"), 2, 5, 5);
    {
        ViewContextDlg dlg(nullptr);
        dlg.m_hits = &hits;
        // Three levels are missing, so making only the last folder would not be enough.
        dlg.m_extractionFolder = folder + "/not/yet/there";
        dlg.GoToHit(0, true);
        EXPECT_EQ(dlg.GetMemberName(), "notes.txt");
        EXPECT_EQ(Selected(dlg.GetEditor()), "gamma");
        // Checked while the dialog still exists; the enclosing block then destroys it before the
        // folder is removed.
        EXPECT_TRUE(wxFileName::DirExists(folder + "/not/yet/there"));
    }
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}
