// The Options command: the options sheet over the window's settings, and what a change does to the
// window.
#include "app/JxFrame.h"

void jxFrame::OnOptions(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
}

void jxFrame::OnUpdateOptions(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive());
}
