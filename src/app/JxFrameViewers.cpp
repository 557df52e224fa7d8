// Opening the current row's file outside the program: with its associated program, with the viewer
// configured for its kind of hit, with a program the user picks, or in the file manager.
#include "app/JxFrame.h"
#include "app/SearchList.h"

void jxFrame::OpenWithAssociated(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OpenWithViewer(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OpenWith(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnViewContext(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnExplore(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnUpdateViewContext(wxUpdateUIEvent& event)
{
    event.Enable(m_reporter.GetFilesListed() != 0);
}
