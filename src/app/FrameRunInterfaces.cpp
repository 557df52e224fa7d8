#include "app/FrameRunInterfaces.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/JxFrame.h"
#include "app/UnattendedReport.h"
#include "dialogs/AllPromptDlg.h"
#include "dialogs/ReplaceConfirmationDlg.h"
#include "widgets/ProgressDialogEx.h"

namespace {

// Can abort, application-modal, hides itself at the end, elapsed time, smooth bar.
constexpr int kProgressStyle =
    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH;

wxString Caption()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Quillmark");
}

// A quiet job cannot be asked: the question is told, and its answer is Cancel, which stops the run
// before it changes anything the user did not agree to.
void TellUnasked(const wxString& question)
{
    CUnattendedReport::Get().Error(
        question + "\n" +
        _("Not asked in a quiet job (-u), so the run stopped here; -n replaces without asking."));
}

} // namespace

CFrameRunInterfaces::CFrameRunInterfaces(jxFrame& frame) : m_frame(frame) {}

CFrameRunInterfaces::~CFrameRunInterfaces()
{
    while (m_busy > 0) {
        wxEndBusyCursor();
        --m_busy;
    }
}

int CFrameRunInterfaces::ConfirmHit(const wxString& fileRow, const wxString& hitRow,
                                    const wxString& replaceRow)
{
    if (m_frame.m_unattended) {
        TellUnasked(fileRow + "\n" + _("Replace?"));
        return wxID_CANCEL;
    }
    ReplaceConfirmationDlg dialog(&m_frame);
    dialog.AddRows(fileRow, hitRow, replaceRow);
    return dialog.ShowModal();
}

int CFrameRunInterfaces::AskYesNoCancel(QuestionKind, const wxString& text)
{
    if (m_frame.m_unattended) {
        TellUnasked(text);
        return wxCANCEL;
    }
    wxMessageDialog box(&m_frame, text, Caption(), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    default:
        return wxCANCEL;
    }
}

int CFrameRunInterfaces::AskAll(AllKind, const wxString& text)
{
    if (m_frame.m_unattended) {
        TellUnasked(text);
        return wxID_CANCEL;
    }
    // Without a parent, as the question about the whole run it is.
    AllPromptDlg dialog(nullptr);
    dialog.m_caption = Caption();
    dialog.SetMessage(text);
    return dialog.ShowModal();
}

bool CFrameRunInterfaces::ErrorBox(const wxString& text)
{
    // The row has been told already.
    if (m_frame.m_unattended)
        return false;
    wxMessageDialog box(&m_frame, text, Caption(), wxOK | wxCANCEL | wxICON_ERROR);
    return box.ShowModal() == wxID_CANCEL;
}

void CFrameRunInterfaces::BeginBusy(bool)
{
    wxBeginBusyCursor();
    ++m_busy;
}

void CFrameRunInterfaces::EndBusy()
{
    if (m_busy <= 0)
        return;
    --m_busy;
    wxEndBusyCursor();
}

void CFrameRunInterfaces::Begin(int maximum)
{
    m_progress.reset();
    // A message of blanks makes the dialog wide enough for the file names to come.
    m_progress = std::make_unique<wxProgressDialogEx>(_("Processing"), wxString(' ', 100), maximum, &m_frame,
                                                      kProgressStyle);
}

bool CFrameRunInterfaces::Update(int value, const wxString& message)
{
    if (!m_progress)
        return true;
    return m_progress->Update(value, message);
}

void CFrameRunInterfaces::Show(bool show)
{
    if (!m_progress)
        return;
    m_progress->Show(show);
    if (!show)
        m_frame.Raise();
}

void CFrameRunInterfaces::End()
{
    m_progress.reset();
}

bool CFrameRunInterfaces::IsQuiet() const
{
    return m_frame.m_quietMode || m_frame.m_unattended;
}

void CFrameRunInterfaces::SetQuiet()
{
    m_frame.m_quietMode = true;
}

void CFrameRunInterfaces::AddToTotalSize(int64_t delta)
{
    if (delta < 0 && uint64_t(-delta) > m_frame.m_listSizeTotal)
        m_frame.m_listSizeTotal = 0;
    else
        m_frame.m_listSizeTotal += uint64_t(delta);
}

wxEvtHandler* CFrameRunInterfaces::EventTarget()
{
    return &m_frame;
}
