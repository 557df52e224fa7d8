#include "app/FrameWalkWindow.h"

#include <chrono>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/statusbr.h>

#include "app/JxFrame.h"
#include "widgets/ProgressDialogEx.h"

namespace {

// The walk's progress texts reach the status bar at most this often: setting a text costs a
// layout of the bar.
constexpr int64_t kStatusIntervalMs = 100;
// A walk without the dialog lets the window's events run at most this often: a pass of the event
// loop costs more than reading a folder, and nobody sees a wait shorter than a frame.
constexpr int64_t kYieldIntervalMs = 10;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Can abort, application-modal, hides itself at the end, elapsed time, smooth bar.
constexpr int kWalkProgressStyle =
    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH;

class WalkProgressDialog : public CWalkProgressDialog {
public:
    explicit WalkProgressDialog(wxWindow* parent)
        : m_dialog(_("Getting file list"), _("Please wait while we get the file list"), 1000000, parent,
                   kWalkProgressStyle)
    {
    }
    bool Pulse(const wxString& message) override { return m_dialog.Pulse(message); }

private:
    wxProgressDialogEx m_dialog;
};

} // namespace

std::unique_ptr<CWalkProgressDialog> CFrameWalkWindow::OpenWalkProgress()
{
    if (!m_frame.m_options.showProgressWindow)
        return nullptr;
    return std::make_unique<WalkProgressDialog>(&m_frame);
}

void CFrameWalkWindow::SetStatusText(const wxString& text)
{
    if (NowMs() - m_lastStatusMs >= kStatusIntervalMs) {
        Show(text);
        return;
    }
    m_pendingStatus = text;
    m_statusPending = true;
}

void CFrameWalkWindow::Show(const wxString& text)
{
    m_lastStatusMs = NowMs();
    m_statusPending = false;
    if (m_frame.m_statusBar)
        m_frame.m_statusBar->SetStatusText(text, 0);
}

void CFrameWalkWindow::BeginWalk()
{
    m_lastStatusMs = 0;
    m_lastYieldMs = 0;
    m_statusPending = false;
}

void CFrameWalkWindow::EndWalk()
{
    if (m_statusPending)
        Show(m_pendingStatus);
}

void CFrameWalkWindow::YieldForEvents()
{
    if (m_yielding || !wxTheApp)
        return;
    const int64_t now = NowMs();
    if (now - m_lastYieldMs < kYieldIntervalMs)
        return;
    m_lastYieldMs = now;
    m_yielding = true;
    wxTheApp->Yield(true);
    m_yielding = false;
}
