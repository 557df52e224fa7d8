// The File Operations command: copy, move or delete the found files.
#include "app/JxFrame.h"
#include "dialogs/FileOperations.h"
#include "run/RunReporter.h"
#include "widgets/SearchList.h"

#include "widgets/VmComboBox.h"
#include <wx/intl.h>

void jxFrame::OnFileOperations(wxCommandEvent&)
{
    // F2 reaches the handler even when the menu item is disabled.
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    if (m_pathField)
        m_pathText = m_pathField->GetValue();

    FileOperations dialog(this, FileOperations::kId, _("File Operations"));
    dialog.SetSearchRoots(m_pathText);
    wxArrayString files;
    if (m_results) {
        files = m_results->GetSelectedFiles();
        if (files.empty())
            files = m_results->GetListedFiles();
    }
    dialog.SetFiles(files);
    dialog.ShowModal();
}

void jxFrame::OnUpdateFileOperations(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() && m_reporter.GetFilesListed() > 0);
}
