// The main window's keyboard focus. The window's key hook (Enter searches, Esc stops) only sees keys that
// reach a control of the window, so the window never stays without a focused control: every dialog gives
// the focus back to the control that had it, progress windows do the same, a run started from the
// keyboard leaves the keys with its rows, and a window activated without a focused control gives the
// focus to the control that had it last.
#include <wx/event.h>

#include "app/JxFrame.h"
#include "widgets/FocusReturn.h"
#include "widgets/SearchList.h"

void jxFrame::InitFocusReturn()
{
    m_modalFocus = std::make_unique<ModalFocusReturn>();
    m_modalFocus->Register();
    Bind(wxEVT_CHILD_FOCUS, &jxFrame::OnChildFocus, this);
    Bind(wxEVT_ACTIVATE, &jxFrame::OnActivateFocus, this);
}

void jxFrame::OnChildFocus(wxChildFocusEvent& event)
{
    if (wxWindow* focus = event.GetWindow(); focus && focus != this)
        m_lastFocus = focus;
    event.Skip();
}

void jxFrame::OnActivateFocus(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    // The toolkit hands the keys to the window's own focused control during the activation; only a
    // window that has none left gets one.
    CallAfter([this] {
        if (IsBeingDeleted() || !IsActive())
            return;
        wxWindow* focus = FindFocus();
        if (!focus || wxGetTopLevelParent(focus) != this)
            ReturnFocus();
    });
}

void jxFrame::ReturnFocus()
{
    wxWindow* target = m_lastFocus.get();
    if (!target || wxGetTopLevelParent(target) != this || !ReturnFocusTo(target))
        ReturnFocusTo(m_results);
}
