// The main window's commands that work on the results list and on the window itself, and the update
// handlers that enable them. The commands whose dialogs and hand-overs are not there yet do nothing:
// none of them pretends to have done its work.
#include <wx/helpbase.h>
#include <wx/menu.h>

#include "app/DialogContextHelpProvider.h"
#include "app/JxFrame.h"
#include "app/SearchList.h"
#include "app/StartContext.h"
#include "app/UpdateCheckCaller.h"

namespace {

bool HasRows(const SearchList* results)
{
    return results && results->GetItemCount() > 0;
}

} // namespace

void jxFrame::OnExit(wxCommandEvent&)
{
    m_menuOpen = false;
    Close();
}

// ---- the results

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

// ---- viewers and file operations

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

// ---- favorites, help and the window

void jxFrame::OnAddFavorite(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnOrganizeFavorites(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnHelpContents(wxCommandEvent&)
{
    m_menuOpen = false;
    // The book opens at the main window's own page, with its contents beside it.
    if (auto* provider = dynamic_cast<wxDialogContextHelpProvider*>(wxHelpProvider::Get()))
        provider->ShowHelp(this);
}

void jxFrame::OnCheckForUpdates(wxCommandEvent&)
{
    m_menuOpen = false;
    RunUpdateCheck();
}

void jxFrame::OnUpdateCheckForUpdates(wxUpdateUIEvent& event)
{
    event.Enable(GetStartContext().updateCheckAvailable);
}

void jxFrame::OnAbout(wxCommandEvent&)
{
    m_menuOpen = false;
}

void jxFrame::OnCharHook(wxKeyEvent& event)
{
    event.Skip();
}

void jxFrame::OnMenuOpen(wxMenuEvent& event)
{
    m_menuOpen = true;
    event.Skip();
}

void jxFrame::OnMenuClose(wxMenuEvent& event)
{
    m_menuOpen = false;
    event.Skip();
}

void jxFrame::ShowNoFilesNotice()
{
}
