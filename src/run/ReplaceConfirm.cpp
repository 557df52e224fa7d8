/*
 * Asks the user about a single hit and turns the answer into the run's state. ConfirmReplace
 * builds the row as it is and as it would become, shows both and passes the button's id to
 * ApplyConfirmChoice. That returns the decision for this hit and sets the flags that settle later
 * ones. All of it works on the current file and the current replace text, which must be set
 * before.
 */
#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "filemodel/FileData.h"
#include "filemodel/TextForm.h"
#include "run/HitLocation.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"

bool CSearchReplaceRun::ConfirmReplace(const wxString& row, const CHitLocation& location)
{
    IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
    // With nobody to ask, the hit counts as cancelled, which stops the run instead of replacing
    // unasked.
    if (!prompts || m_reporter->IsThreaded()) return ApplyConfirmChoice(wxID_CANCEL);
    // The progress dialog is hidden while the question is up and comes back after any answer, a
    // cancel included.
    m_reporter->ShowProgressDialog(false);
    const wxString fileRow = wxString::Format(_("Processing file : %s"), m_currentFile->GetDisplayName());
    wxString replaceRow;
    BuildReplaceDisplayLine(replaceRow, row);
    const int id = prompts->ConfirmHit(fileRow, m_reporter->FormatPrefix(location) + row, _("Replace - ") + replaceRow);
    const bool replace = ApplyConfirmChoice(id);
    m_reporter->ShowProgressDialog(true);
    return replace;
}

bool CSearchReplaceRun::ApplyConfirmChoice(int id)
{
    const wxString folder = wxFileName(m_currentFile->GetFullPath()).GetPath();
    switch (id) {
    case wxID_OK:
        return true;
    case wxID_YES:
        m_replaceRestOfFile = true;
        return true;
    case wxID_APPLY:
        // Replacing and skipping the rest of a folder share m_restInDirectory, and this flag tells
        // which is meant, so the later answer takes over from the earlier one.
        m_skipRestInDirectory = false;
        m_restInDirectory = folder.empty() ? wxString(FilePathSeparator) : folder;
        m_replaceRestOfFile = true;
        return true;
    case wxID_YESTOALL:
        m_replaceAllRemaining = true;
        return true;
    case wxID_NO:
        return false;
    case wxID_RETRY:
        m_skipRestOfFile = true;
        return false;
    case wxID_ABORT:
        m_skipRestInDirectory = true;
        // A path without a folder part is stored as the bare separator, so the remembered folder
        // is not an empty string.
        m_restInDirectory = folder.empty() ? wxString(FilePathSeparator) : folder;
        m_skipRestOfFile = true;
        return false;
    // Cancel and any id not listed end the run.
    default:
        m_stop = true;
        return false;
    }
}

// Copies the row with the text between the hit markers exchanged: "my old hat" with the
// replacement "new" shows "my new hat", markers kept. A row without a start marker gives an empty
// line.
void CSearchReplaceRun::BuildReplaceDisplayLine(wxString& out, const wxString& row) const
{
    out.clear();
    const size_t start = row.find(kHitStartMarker);
    if (start == wxString::npos) return;
    out = row.substr(0, start + 2);
    for (wxUniChar c : m_currentReplaceText) {
        const wxUint32 v = c.GetValue();
        // True for 0 to 31 and 127 to 160, so a tab or a no-break space shows as a blank while "é"
        // (233) stays. In a binary file the preview ends at the first such character.
        const bool control = v <= 160 && (v < 32 || v > 126);
        if (m_textForm == TextFormBinary && control) break;
        if (v == 0 && IsUtf16Form(m_textForm)) continue;
        out += control ? wxUniChar(' ') : c;
    }
    out += kHitEndMarker;
    const size_t end = row.find(kHitEndMarker, start + 2);
    if (end != wxString::npos) out += row.substr(end + 2);
}
