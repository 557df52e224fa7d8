/*
 * Notes focused controls through weak references and hands the focus back through ReturnFocusTo,
 * which turns down a null, dying, hidden or disabled target. ScopedFocusReturn ties this to a
 * scope, ModalFocusReturn to the Enter and Exit of a modal dialog.
 */
#include "widgets/FocusReturn.h"

#include <wx/dialog.h>

bool ReturnFocusTo(wxWindow* window)
{
    if (!window || window->IsBeingDeleted() || !window->IsShownOnScreen() || !window->IsEnabled())
        return false;
    wxWindow* top = wxGetTopLevelParent(window);
    if (!top || top->IsBeingDeleted() || !top->IsEnabled())
        return false;
    if (wxWindow::FindFocus() != window)
        window->SetFocus();
    return true;
}

ScopedFocusReturn::ScopedFocusReturn() : m_focus(wxWindow::FindFocus()) {}

ScopedFocusReturn::~ScopedFocusReturn()
{
    ReturnFocusTo(m_focus.get());
}

int ModalFocusReturn::Enter(wxDialog* dialog)
{
    // Clears entries whose dialog is gone, since a new dialog may get the same address.
    for (auto it = m_noted.begin(); it != m_noted.end();) {
        if (!it->second.first)
            it = m_noted.erase(it);
        else
            ++it;
    }
    wxWindow* focus = wxWindow::FindFocus();
    // A control inside the dialog itself is not worth noting: it goes with the dialog.
    if (focus && wxGetTopLevelParent(focus) != dialog)
        m_noted[dialog] = {wxWeakRef<wxDialog>(dialog), wxWeakRef<wxWindow>(focus)};
    return wxID_NONE;
}

void ModalFocusReturn::Exit(wxDialog* dialog)
{
    const auto it = m_noted.find(dialog);
    if (it == m_noted.end())
        return;
    wxWindow* focus = it->second.second.get();
    m_noted.erase(it);
    ReturnFocusTo(focus);
}
