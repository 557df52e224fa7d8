// The main window's commands on its results: copy, save, print, find, the HTML page, clear, select,
// expand and collapse, the context menu and the double click, and the update handlers that enable
// them.
#include <wx/menu.h>

#include "app/JxFrame.h"
#include "app/SearchList.h"

namespace {

bool HasRows(const SearchList* results)
{
    return results && results->GetItemCount() > 0;
}

} // namespace

void jxFrame::OnPrint(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->Print();
}

void jxFrame::OnPrintPreview(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->PrintPreview();
}

void jxFrame::OnPrintSetup(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->PageSetup();
}

void jxFrame::OnFindInResults(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->ShowFindDialog();
}

void jxFrame::OnClearResults(wxCommandEvent&)
{
    // The rows hold the hit records a run on this thread is still adding to.
    if (RefuseWhileRunning())
        return;
    m_menuOpen = false;
    if (m_results)
        m_results->DeleteAllItems();
    m_reporter.ClearFilesListed();
}

void jxFrame::OnSelectAll(wxCommandEvent&)
{
    m_menuOpen = false;
    if (!HasRows(m_results))
        return;
    m_results->SelectRange(0, m_results->GetItemCount() - 1, true);
    m_results->Refresh();
}

void jxFrame::OnUnselectAll(wxCommandEvent&)
{
    m_menuOpen = false;
    if (!HasRows(m_results))
        return;
    m_results->SelectRange(0, m_results->GetItemCount() - 1, false);
    m_results->Refresh();
}

void jxFrame::OnExpandAll(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->ExpandAll(true);
}

void jxFrame::OnCollapseAll(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->ExpandAll(false);
}

void jxFrame::OnCopyResults(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnCopyFileName(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnCopyPath(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnCopyFilePath(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnSaveResults(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnViewHtml(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnResultsDoubleClick(wxMouseEvent& event)
{
    event.Skip();
}

void jxFrame::OnResultsContextMenu(wxContextMenuEvent& event)
{
    event.Skip();
}

void jxFrame::OnUpdateResults(wxUpdateUIEvent& event)
{
    event.Enable(HasRows(m_results));
}

void jxFrame::OnUpdateClearResults(wxUpdateUIEvent& event)
{
    event.Enable(!IsRunActive() && HasRows(m_results));
}

void jxFrame::OnUpdateExpandCollapse(wxUpdateUIEvent& event)
{
    event.Enable(HasRows(m_results) && m_results->IsTreeMode());
}
