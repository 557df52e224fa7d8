/*
 * Limits how often progress reaches the toolkit's dialog and carries the dialog's position from
 * one run to the next. The constructor reads the position from the configuration under the title
 * and moves there if it is on screen; OnMove keeps it current, and the destructor writes it back.
 * Update and Pulse share one time slot, so a forwarded call of either holds back both.
 */
#include "widgets/ProgressDialogEx.h"

#include "widgets/WindowGeometry.h"

#include <wx/config.h>

#include <chrono>

wxIMPLEMENT_DYNAMIC_CLASS(wxProgressDialogEx, wxGenericProgressDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(wxProgressDialogEx, wxGenericProgressDialog)
    EVT_MOVE(wxProgressDialogEx::OnMove)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A steady clock, so that a change of the system time never holds updates back.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool ParseDialogPosition(const wxString& text, wxPoint& position)
{
    // `position` is written only after both numbers were read, so a failure leaves the caller's
    // value as it was.
    int numbers[2] = {0, 0};
    if (ParseNumberList(text, numbers, 2) != 2)
        return false;
    position = wxPoint(numbers[0], numbers[1]);
    return true;
}

bool IsPositionOnScreen(const wxPoint& p, const wxRect& screen)
{
    // The right and bottom edges are outside: a screen at -1920 and 3840 wide accepts x from -1920
    // to 1919. The sums are made in 64 bits so that they cannot overflow int.
    return p.x >= screen.x && p.y >= screen.y && int64_t(p.x) < int64_t(screen.x) + screen.width &&
           int64_t(p.y) < int64_t(screen.y) + screen.height;
}

wxProgressDialogEx::wxProgressDialogEx() : m_clock(SteadyMilliseconds) {}

wxProgressDialogEx::wxProgressDialogEx(const wxString& title, const wxString& message, int maximum,
                                       wxWindow* parent, int style)
    : wxGenericProgressDialog(title, message, maximum, parent, style), m_clock(SteadyMilliseconds),
      m_key(title)
{
    if (wxConfigBase* config = wxConfigBase::Get()) {
        wxString text = config->Read(m_key, wxString());
        if (!text.empty())
            m_hasPosition = ParseDialogPosition(text, m_position);
    }
    if (!m_key.empty() && m_hasPosition && CanPlaceWindows() &&
        IsPositionOnScreen(m_position, GetVirtualScreenRect()))
        Move(m_position);
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->Bind(wxEVT_LEFT_DOWN, &wxProgressDialogEx::OnCancelButtonDown, this);
}

wxProgressDialogEx::~wxProgressDialogEx()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (config && m_hasPosition && !m_key.empty()) {
        config->Write(m_key, wxString::Format("%d,%d", m_position.x, m_position.y));
        config->Flush();
    }
}

bool wxProgressDialogEx::TakeUpdateSlot()
{
    const int64_t now = m_clock();
    // After an update at 1000, a call at 1400 is refused and one at 1500 passes. A refused call
    // leaves m_lastUpdate alone; otherwise frequent calls would put the next update off for ever.
    if (m_updated && now - m_lastUpdate < kUpdateIntervalMs)
        return false;
    m_updated = true;
    m_lastUpdate = now;
    return true;
}

bool wxProgressDialogEx::Update(int value, const wxString& newmsg, bool* skip)
{
    if (!TakeUpdateSlot())
        return true;
    if (value > GetRange())
        return true;
    return wxGenericProgressDialog::Update(value, newmsg, skip);
}

bool wxProgressDialogEx::Pulse(const wxString& newmsg, bool* skip)
{
    if (!TakeUpdateSlot())
        return true;
    return wxGenericProgressDialog::Pulse(newmsg, skip);
}

void wxProgressDialogEx::OnMove(wxMoveEvent& event)
{
    // Moves made while the dialog is hidden are not the user's and are not recorded. Without a
    // title there is no key to store under.
    if (IsShown() && !m_key.empty()) {
        m_position = GetPosition();
        m_hasPosition = true;
    }
    event.Skip();
}

void wxProgressDialogEx::OnCancelButtonDown(wxMouseEvent& event)
{
    // A busy caller reaches the click event only at its next update, long after the press.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(event.GetEventObject());
    OnCancel(cancel);
    // Lets the button go on with its own handling of the press.
    event.Skip();
}
