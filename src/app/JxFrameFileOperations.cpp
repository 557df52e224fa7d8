// The File Operations command: copy, move or delete the found files.
#include "app/JxFrame.h"
#include "run/RunReporter.h"

void jxFrame::OnFileOperations(wxCommandEvent&)
{
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
}

void jxFrame::OnUpdateFileOperations(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() && m_reporter.GetFilesListed() > 0);
}
