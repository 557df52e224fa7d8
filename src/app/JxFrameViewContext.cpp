// The Context command: a hit shown, and edited, in its file.
#include "app/JxFrame.h"

void jxFrame::OnViewContext(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnUpdateViewContext(wxUpdateUIEvent& event)
{
    event.Enable(m_reporter.GetFilesListed() != 0);
}
