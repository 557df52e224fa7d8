// The commands that change the job. Each refuses while a run is active and is disabled by its update
// handler meanwhile: a run reads the pairs, the pair list and the file list in place, and a run on
// this thread lets the window's events through between its hits.
#include <utility>

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

#include "app/JxFrame.h"
#include "dialogs/IncludeExcludeDlg.h"
#include "dialogs/MultipleLines.h"
#include "dialogs/ScriptDlg.h"
#include "filemodel/MaskList.h"
#include "run/FlagExclusions.h"
#include "run/PathText.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

namespace {

// Brace-initialised by position, so the order must follow the order in which MatchModes declares
// its members. caseSensitive is not passed on: the blocking test weighs these four modes against
// one another, and the case item is disabled only by a run.
MatchModes OwnMatchModes(const CStringPair& pair)
{
    return {pair.wholeWord, pair.regularExpression, pair.ignoreWhitespace, pair.htmlMode};
}

} // namespace

// Sets the enabled state and no check mark, so it suits commands that carry no on/off state. The
// toggles have update handlers of their own further down.
void jxFrame::OnUpdateJobCommand(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
}

// The run's begin and end put the Stop tool in place and take it away again (JxFrameGui).
void jxFrame::RunOnSelection(bool replace)
{
    // Asked before the selection is read, because StartRun must not be entered while another run
    // still uses the file list.
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    StartRun(replace, SelectionToFileList());
}

void jxFrame::OnSearchSelected(wxCommandEvent&)
{
    RunOnSelection(false);
}

void jxFrame::OnReplaceSelected(wxCommandEvent&)
{
    RunOnSelection(true);
}

// Swaps both levels of the job: the texts the own pair holds and the texts the fields show. A
// field may show only the Multiple Lines Marker while the real block text sits in the pair, so
// exchanging the field texts alone would leave the markers pointing at the wrong blocks.
void jxFrame::OnSwapStrings(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    std::swap(m_ownPair.searchText, m_ownPair.replaceText);
    if (!m_searchField || !m_replaceField)
        return;
    // Both fields are read crosswise before either is written; writing one first would lose its
    // old text. With "a" to search and "b" to replace, m_searchText becomes "b" and m_replaceText
    // "a", and then the fields follow.
    m_searchText = m_replaceField->GetValue();
    m_replaceText = m_searchField->GetValue();
    m_searchField->SetValue(m_searchText);
    m_replaceField->SetValue(m_replaceText);
}

void jxFrame::OnDropFiles(wxDropFilesEvent& event)
{
    if (RefuseWhileRunning())
        return;
    // Files dragged out of the results and let go over the window change nothing.
    if (m_results && wxWindow::FindFocus() == m_results)
        return;
    const int count = event.GetNumberOfFiles();
    const wxString* files = event.GetFiles();
    if (count <= 0 || !files)
        return;
    // Emptied first, since the loop below appends to it and would otherwise extend the previous
    // job's mask.
    m_maskText.clear();
    // A single folder becomes the path itself, with all its files as the mask. In the other case
    // the path is the folder of the first dropped item and the mask lists the names: x.txt and
    // y.txt from C:\a give the path C:\a and two quoted names joined by ";".
    if (count == 1 && wxFileName::DirExists(files[0])) {
        m_pathText = files[0];
        m_maskText = "*";
    } else {
        m_pathText = wxFileName(files[0]).GetPath();
        // Each name quoted, so a name holding ";", "*" or "?" selects that file and no other.
        for (int i = 0; i < count; ++i) {
            // The separator goes before every name but the first, so the mask neither starts nor
            // ends with an empty entry.
            if (i > 0)
                m_maskText += ";";
            m_maskText += QuoteMaskName(wxFileName(files[i]).GetFullName());
        }
    }
    if (m_pathField)
        m_pathField->SetValue(m_pathText);
    if (m_maskField)
        m_maskField->SetValue(m_maskText);
}


void jxFrame::OnBrowsePath(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    if (m_pathField)
        m_pathText = m_pathField->GetValue();
    // Empty entries are kept so that the last one is really what follows the last ";". "C:\a;C:\b"
    // starts the dialog in C:\b, while "C:\a;" yields an empty start instead of going back to
    // C:\a.
    const wxArrayString entries = wxStringTokenize(m_pathText, ";", wxTOKEN_RET_EMPTY_ALL);
    const wxString start = entries.empty() ? wxString() : entries.Last();
    wxDirDialog dialog(this, _("Select Directory"), start,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_pathText = ReplaceLastPath(m_pathText, dialog.GetPath());
    if (m_pathField)
        m_pathField->SetValue(m_pathText);
}

// The "..." editors of the fields. Each changes the job, so each refuses during a run.
void jxFrame::OnSearchBlock(wxCommandEvent&)
{
    if (RefuseWhileRunning() || !m_searchField)
        return;
    m_menuOpen = false;
    // Taken from the field first, so that the editor starts from what the user typed last. When
    // the editor returns false the field is left untouched.
    m_searchText = m_searchField->GetValue();
    // The field shows the text, or the Multiple Lines Marker when the text needs more than one line.
    if (EditBlockField(this, false, m_searchText, m_ownPair.searchText, m_ownPair.operation, m_blockMarker,
                       m_batchMarker))
        m_searchField->SetValue(m_searchText);
}

void jxFrame::OnReplaceBlock(wxCommandEvent&)
{
    if (RefuseWhileRunning() || !m_replaceField)
        return;
    m_menuOpen = false;
    m_replaceText = m_replaceField->GetValue();
    // The second argument picks the side, true for the replace text. Both sides hand over the same
    // m_ownPair.operation, since one operation belongs to the whole pair.
    if (EditBlockField(this, true, m_replaceText, m_ownPair.replaceText, m_ownPair.operation, m_blockMarker,
                       m_batchMarker))
        m_replaceField->SetValue(m_replaceText);
}

void jxFrame::OnIncludeExclude(wxCommandEvent&)
{
    if (RefuseWhileRunning() || !m_maskField)
        return;
    m_menuOpen = false;
    m_maskText = m_maskField->GetValue();
    if (EditMaskList(this, m_maskText))
        m_maskField->SetValue(m_maskText);
}

void jxFrame::OnStringPairs(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    // On OK the window's pair list is the dialog's, and both fields show the String Pairs Marker.
    if (!EditStringPairs(this, m_pairList, m_searchText, m_replaceText, m_batchMarker))
        return;
    if (m_searchField)
        m_searchField->SetValue(m_searchText);
    if (m_replaceField)
        m_replaceField->SetValue(m_replaceText);
}

// ---- flags of the job

void jxFrame::OnCaseSensitive(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    // Only the member is flipped; the check mark follows when the update handler next reads it.
    // The other toggles work the same way.
    m_ownPair.caseSensitive = !m_ownPair.caseSensitive;
}

void jxFrame::OnSearchSubdirectories(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_options.searchSubfolders = !m_options.searchSubfolders;
}

void jxFrame::OnWholeWord(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_ownPair.wholeWord = !m_ownPair.wholeWord;
}

void jxFrame::OnRegularExpression(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_ownPair.regularExpression = !m_ownPair.regularExpression;
}

void jxFrame::OnSearchArchives(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_searchArchives = !m_searchArchives;
}

void jxFrame::OnIgnoreWhitespace(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_ownPair.ignoreWhitespace = !m_ownPair.ignoreWhitespace;
}

void jxFrame::OnHtmlMode(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    m_ownPair.htmlMode = !m_ownPair.htmlMode;
}

void jxFrame::OnProcessClipboard(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    // Clipboard and files-with-results exclude each other: switching one on clears the other,
    // while switching one off leaves the other alone, so both can be off but these handlers never
    // leave both on.
    m_processClipboard = !m_processClipboard;
    if (m_processClipboard)
        m_resultsFilesOnly = false;
}

void jxFrame::OnProcessFilesWithResults(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    // JxFrameGui::EndRun clears this flag, so the choice lasts for one run and has to be made
    // again for the next.
    m_resultsFilesOnly = !m_resultsFilesOnly;
    if (m_resultsFilesOnly)
        m_processClipboard = false;
}

void jxFrame::OnUpdateCaseSensitive(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
    event.Check(m_ownPair.caseSensitive);
}

void jxFrame::OnUpdateSearchSubdirectories(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
    event.Check(m_options.searchSubfolders);
}

void jxFrame::OnUpdateWholeWord(wxUpdateUIEvent& event)
{
    // Besides a run, the pair's other modes can block this one. The check mark is set regardless,
    // so a mode that is on but blocked still shows as on.
    event.Enable(!IsRunActive() && !IsMatchModeBlocked(MatchMode::WholeWord, OwnMatchModes(m_ownPair)));
    event.Check(m_ownPair.wholeWord);
}

void jxFrame::OnUpdateRegularExpression(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() &&
                 !IsMatchModeBlocked(MatchMode::RegularExpression, OwnMatchModes(m_ownPair)));
    event.Check(m_ownPair.regularExpression);
}

void jxFrame::OnUpdateSearchArchives(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
    event.Check(m_searchArchives);
}

void jxFrame::OnUpdateIgnoreWhitespace(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() &&
                 !IsMatchModeBlocked(MatchMode::IgnoreWhitespace, OwnMatchModes(m_ownPair)));
    event.Check(m_ownPair.ignoreWhitespace);
}

void jxFrame::OnUpdateHtmlMode(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() && !IsMatchModeBlocked(MatchMode::HtmlMode, OwnMatchModes(m_ownPair)));
    event.Check(m_ownPair.htmlMode);
}

void jxFrame::OnUpdateProcessClipboard(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
    event.Check(m_processClipboard);
}

void jxFrame::OnUpdateProcessFilesWithResults(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
    event.Check(m_resultsFilesOnly);
}
