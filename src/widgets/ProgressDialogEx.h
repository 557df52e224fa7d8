// The progress dialog of long operations: it remembers its position under its title, forwards at
// most one update every 500 ms (a caller reporting every file would otherwise spend its time
// repainting), and registers a press of Cancel at once rather than at the button's release. The windows
// it disables while it is up get their focused control back once it has gone.
#pragma once

#include <wx/progdlg.h> // the wxPD_* style flags and wxGenericProgressDialog

#include <cstdint>
#include <functional>

#include "widgets/FocusReturn.h"

// The focus is noted before the toolkit's dialog disables the other windows (which takes it away) and
// given back after the dialog has enabled them again: the note is the first base, made first and gone
// last.
class wxProgressDialogEx : private ScopedFocusReturn, public wxGenericProgressDialog {
public:
    // Milliseconds from any fixed start; only differences are used.
    using Clock = std::function<int64_t()>;

    wxProgressDialogEx();
    wxProgressDialogEx(const wxString& title, const wxString& message, int maximum = 100,
                       wxWindow* parent = nullptr, int style = wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    ~wxProgressDialogEx() override;

    using wxGenericProgressDialog::Update;
    // Returns true (go on) without touching the dialog when the last forwarded update is less than
    // 500 ms ago, or when value is above the maximum; otherwise the toolkit's Update.
    bool Update(int value, const wxString& newmsg = wxEmptyString, bool* skip = nullptr) override;
    bool Pulse(const wxString& newmsg = wxEmptyString, bool* skip = nullptr) override;

    // The clock the 500 ms are measured on (a steady clock unless replaced).
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    static constexpr int64_t kUpdateIntervalMs = 500;

protected:
    void OnMove(wxMoveEvent& event);
    void OnCancelButtonDown(wxMouseEvent& event);

private:
    // Whether an update may go through now; if so, now becomes the last update time.
    bool TakeUpdateSlot();

    Clock m_clock;
    int64_t m_lastUpdate = 0;
    bool m_updated = false; // the first update always goes through
    wxPoint m_position = wxDefaultPosition;
    bool m_hasPosition = false;
    wxString m_key; // the title

    wxDECLARE_DYNAMIC_CLASS(wxProgressDialogEx);
    wxDECLARE_EVENT_TABLE();
};

// Reads a stored "x,y" position; false unless both numbers are there.
bool ParseDialogPosition(const wxString& text, wxPoint& position);
// Whether a stored position may be used: its corner lies on the virtual screen.
bool IsPositionOnScreen(const wxPoint& position, const wxRect& virtualScreen);
