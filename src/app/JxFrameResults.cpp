// The main window's commands on its results: copy, save, print, find, the HTML page, clear, select,
// expand and collapse, the context menu and the double click, and the update handlers that enable
// them.
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/JxFrame.h"
#include "app/ResultsHandOver.h"
#include "app/ResultsPage.h"
#include "art/Art.h"
#include "widgets/ListContextMenu.h"
#include "widgets/SearchList.h"

namespace {

bool HasRows(const SearchList* results)
{
    return results && results->GetItemCount() > 0;
}

// The results list's pop-up menu: the viewers, the list's own items, copying, and the commands that
// hand the results or their files on. Its commands reach the main window's handlers.
void FillResultsContextMenu(wxMenu* menu, SearchList* results)
{
    menu->Append(ID_OPEN_ASSOCIATED, _("&Open with Associated Viewer"), _("Open with Associated Viewer"));
    menu->Append(ID_OPEN_DEFAULT_VIEWER, _("Open with &Default Viewer"), _("Open with Default Viewer"));
    menu->Append(ID_OPEN_WITH, _("Open &with..."), _("Open with"));
    AppendMenuItemWithImage(menu, ID_VIEW_CONTEXT, _("&Context"), _("View Context"),
                            "../wx/art/viewctxt.xpm");
    menu->AppendSeparator();
    if (results)
        results->AppendContextMenuItems(menu);
    menu->AppendSeparator();

    auto* copy = new wxMenu;
    AppendMenuItemWithImage(copy, wxID_COPY, _("&Search Results\tCtrl+C"), _("Copy to clipboard"),
                            "../wx/art/copy.xpm");
    copy->Append(ID_COPY_FILE_NAME, _("File &Name"));
    copy->Append(ID_COPY_PATH, _("&Path"));
    copy->Append(ID_COPY_FILE_PATH, _("&File Path"));
    menu->Append(wxMenuItem::New(menu, ID_COPY_MENU, _("Cop&y"), wxString(), wxITEM_NORMAL, copy));

    AppendMenuItemWithImage(menu, wxID_SAVE, _("Save Search Res&ults\tCtrl+S"), _("Save Search Results"),
                            "../wx/art/filesaveas.xpm");
    AppendMenuItemWithImage(menu, ID_VIEW_HTML, _("View Results as &HTML"), _("View Results as HTML"),
                            "../wx/art/viewhtml.xpm");
    AppendMenuItemWithImage(menu, ID_FILE_OPERATIONS, _("&File Operations...\tF2"), _("File Operations"),
                            "../wx/art/fileoperations.xpm");
    menu->Append(ID_EXPLORE, _("E&xplore from here"), _("Explore from this directory"));
}

// The command a double click on a result row stands for, by "Double Click Option".
int DoubleClickCommand(int option)
{
    switch (option) {
    case 1:
        return ID_OPEN_ASSOCIATED;
    case 2:
        return ID_OPEN_DEFAULT_VIEWER;
    case 3:
        return ID_FILE_OPERATIONS;
    default:
        return ID_VIEW_CONTEXT;
    }
}

// error: the errno of the failure, 0 when it is not known.
void ShowWriteError(wxWindow* parent, const wxString& caption, const wxString& text, int error)
{
    const wxString reason = error != 0 ? "\n" + wxSysErrorMsgStr(unsigned(error)) : wxString();
    wxMessageBox(text + reason, caption, wxOK | wxICON_ERROR, parent);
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
    if (m_results)
        m_results->CopyToClipboard(m_results->GetHeaderText());
}

void jxFrame::OnCopyFileName(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->CopyFileNames(0);
}

void jxFrame::OnCopyPath(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->CopyFileNames(1);
}

void jxFrame::OnCopyFilePath(wxCommandEvent&)
{
    m_menuOpen = false;
    if (m_results)
        m_results->CopyFileNames(2);
}

void jxFrame::OnSaveResults(wxCommandEvent&)
{
    m_menuOpen = false;
    if (!m_results)
        return;
    const wxString path = wxFileSelector(_("Select an output file"), wxString(), wxString(), wxString(),
                                         "*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (path.empty())
        return;
    // A save that did not reach the disk must not look like one that did.
    int error = 0;
    if (!WriteResultsFile(path, m_results->ToHtml(false), &error))
        ShowWriteError(this, _("Save Search Results"),
                       wxString::Format(_("The search results could not be saved to \"%s\"."), path), error);
}

void jxFrame::OnViewHtml(wxCommandEvent&)
{
    m_menuOpen = false;
    if (!m_results)
        return;
    const wxString page = WriteResultsPage(m_results->ToHtml(true));
    if (page.empty()) {
        // The browser is not sent to an older page in place of this one.
        ShowWriteError(this, _("View Results as HTML"), _("The results page could not be written."), 0);
        return;
    }
    OpenResultsPage(page);
}

void jxFrame::OnResultsDoubleClick(wxMouseEvent&)
{
    m_menuOpen = false;
    // The row is opened as a command of this window, so the command's own guards apply; the list
    // does not also expand or collapse the row.
    wxCommandEvent command(wxEVT_MENU, DoubleClickCommand(m_doubleClickAction));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void jxFrame::OnResultsContextMenu(wxContextMenuEvent& event)
{
    wxMenu menu;
    FillResultsContextMenu(&menu, m_results);
    PopupMenu(&menu, ContextMenuPosition(this, event));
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
