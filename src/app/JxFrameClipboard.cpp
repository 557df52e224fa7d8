// A run over the clipboard's text instead of the file list: the text goes through a work file of
// its own, so the run treats it like any file, and comes back to the clipboard when it is read back.
#include <wx/clipbrd.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/textbuf.h>
#include <wx/utils.h>

#include "app/JxFrame.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/TextFileEx.h"
#include "platform/TempDir.h"
#include "run/BlockText.h"
#include "widgets/SearchList.h"

namespace {

// The clipboard's text; false when it cannot be opened or holds no text.
bool ReadClipboardText(wxString& text)
{
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return false;
    text = data.GetText();
    return true;
}

// The work file goes whichever way the run ends.
struct RemoveOnExit {
    wxString path;
    ~RemoveOnExit()
    {
        if (!path.empty())
            wxRemoveFile(path);
    }
};

} // namespace

bool ClipboardKeysHeld()
{
    const wxMouseState state = wxGetMouseState();
    return state.ControlDown() && state.ShiftDown();
}

void jxFrame::ProcessClipboard(bool replace)
{
    wxString text;
    if (!ReadClipboardText(text))
        return;
    wxLogNull quiet;
    // A name of its own in the private folder: nobody else can put a file or a link in its place.
    RemoveOnExit work{CreateTempFile("clipboard", ".txt")};
    if (work.path.empty())
        return;
    {
        wxOutputTextFile out(work.path);
        out.SetEncoding(TextEncodingUtf16LE);
        if (!out.WriteString(wxTextBuffer::Translate(text, wxTextFileType_Dos)))
            return;
    }
    CFileArray files;
    auto* file = new CFileData;
    file->SetFromPath(work.path);
    files.Add(file);

    m_reporter.ResetBackupRoot();
    const std::vector<CStringPair*> pairs =
        ChooseRunPairs(m_ownPair, m_pairList, m_searchText, m_replaceText, m_blockMarker, m_batchMarker);
    ExecuteRun(files, pairs, uint64_t(file->size) * pairs.size(), replace, RunSource::Clipboard);
    if (m_results) {
        m_results->SetTreeMode(m_showTree);
        m_results->SetLinesBelow(m_linesBelow);
    }

    // The user's clipboard is replaced only by a text that was read back whole.
    wxString result;
    wxInputTextFile in(work.path);
    if (in.ReadToString(result)) {
        wxClipboardLocker locker;
        if (!!locker)
            wxTheClipboard->SetData(new wxTextDataObject(result));
    }
    m_reporter.End();
}
