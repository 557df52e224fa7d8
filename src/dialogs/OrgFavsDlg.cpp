/*
 * Shows favorite files one per row and renames them, deletes them or hands them on for editing.
 * FillList alone builds the rows: it fills the list and m_rowPaths side by side, so a row number
 * from the list is also an index into the paths. A rename starts as a label edit, from the button
 * or in the row itself, and goes through OnEndLabelEdit to Rename, which changes the file.
 * m_pattern has to be set before the dialog is shown, because OnInitDialog does the first fill.
 */
#include "dialogs/OrgFavsDlg.h"

#include "dialogs/FavoriteEditor.h"
#include "platform/FileInfo.h"
#include "run/Favorites.h"
#include "widgets/Accessible.h"
#include "widgets/WindowUtils.h"

#include <cerrno>
#include <cstring>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <unistd.h>

wxIMPLEMENT_DYNAMIC_CLASS(OrgFavsDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(OrgFavsDlg, wxDialogEx)
    EVT_INIT_DIALOG(OrgFavsDlg::OnInitDialog)
    EVT_LIST_BEGIN_LABEL_EDIT(ID_ORG_FAVS_LIST, OrgFavsDlg::OnBeginLabelEdit)
    EVT_LIST_END_LABEL_EDIT(ID_ORG_FAVS_LIST, OrgFavsDlg::OnEndLabelEdit)
    EVT_LIST_ITEM_ACTIVATED(ID_ORG_FAVS_LIST, OrgFavsDlg::OnItemActivated)
    EVT_BUTTON(wxID_PROPERTIES, OrgFavsDlg::OnEdit)
    EVT_BUTTON(wxID_DELETE, OrgFavsDlg::OnDelete)
    EVT_BUTTON(wxID_REPLACE, OrgFavsDlg::OnRename)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{

    wxString Caption()
    {
        return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    }

    bool AskYesNo(wxWindow * parent, const wxString& question)
    {
        // No is the default button, so pressing Enter by reflex neither overwrites nor deletes a
        // file.
        return wxMessageBox(question, Caption(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) == wxYES;
    }

    void ShowError(wxWindow * parent, const wxString& message)
    {
        wxMessageBox(message, Caption(), wxOK | wxICON_ERROR, parent);
    }

} // namespace

OrgFavsDlg::OrgFavsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    FitToControlsKeeping(size);
}

void OrgFavsDlg::CreateControls()
{
    SetHelpText(_("131203"));
    SetToolTip(_("Organize Favorites"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_list = new wxListCtrl(this, ID_ORG_FAVS_LIST, wxDefaultPosition, wxSize(100, 100),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS | wxLC_HRULES | wxLC_VRULES,
                            wxDefaultValidator, "listCtrl");
    m_list->InsertColumn(0, _("Favorites"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    FollowCurrentItem(m_list);
    top->Add(m_list, 1, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTRE_HORIZONTAL);
    m_edit = new wxButton(this, wxID_PROPERTIES, _("&Edit"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button");
    m_delete = new wxButton(this, wxID_DELETE, _("&Delete"));
    m_rename = new wxButton(this, wxID_REPLACE, _("&Rename"));
    for (wxButton* button : {m_edit, m_delete, m_rename}) {
        button->Disable();
        grid->Add(button, 0, wxALIGN_CENTRE | wxALL, 5);
    }

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Close"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

void OrgFavsDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    FillList();
}

long OrgFavsDlg::GetSelectedRow() const
{
    return m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void OrgFavsDlg::FillList()
{
    // Holds back wx log messages until this method returns, so trouble while listing raises no log
    // window.
    wxLogNull quiet;
    // Read before DeleteAllItems, which would take the selection with it.
    const long selected = GetSelectedRow();
    m_list->DeleteAllItems();
    m_rowPaths.clear();
    for (const wxString& path : ListFavorites(m_pattern)) {
        m_list->InsertItem(m_list->GetItemCount(), FavoriteName(path));
        m_rowPaths.push_back(path);
    }
    const long count = m_list->GetItemCount();
    // This goes by the row count, not by the selection, so the handlers still check for a selected
    // row themselves.
    for (wxButton* button : {m_edit, m_delete, m_rename})
        button->Enable(count > 0);
    if (count == 0)
        return;
    FitListCtrlColumn(m_list);
    // Without an earlier selection the first row is taken. Counting from 0, after deleting row 4
    // of five the count is 4 and min(4, 3) gives row 3, the new last one.
    const long row = selected < 0 ? 0 : std::min(selected, count - 1);
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
}

void OrgFavsDlg::OnBeginLabelEdit(wxListEvent& event)
{
    event.Allow();
}

// Refuses a bad name with a message, returns quietly for an unchanged one, and asks before an
// existing target is replaced. Only then is the file touched, and the caller refills the list only
// on true.
bool OrgFavsDlg::Rename(const wxString& path, const wxString& name)
{
    const wxString problem = FavoriteNameProblem(name);
    if (!problem.empty()) {
        ShowError(this, problem);
        return false;
    }
    const wxString target = RenamedFavoritePath(path, name);
    if (target == path)
        return false;
    // Renaming onto another favorite would lose it without a word.
    if (wxFileName::Exists(target, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW) &&
        !AskYesNo(this, wxString::Format(_("File %s exists.  Overwrite?"), target)))
        return false;
    // POSIX rename replaces an existing target file by itself, which is why the question has to
    // come before this call.
    if (::rename(PathToBytes(path).c_str(), PathToBytes(target).c_str()) != 0) {
        ShowError(this, wxString::Format(_("Cannot rename \"%s\" to \"%s\": %s"), path, target,
                                         wxString(std::strerror(errno))));
        return false;
    }
    return true;
}

void OrgFavsDlg::OnEndLabelEdit(wxListEvent& event)
{
    if (event.IsEditCancelled())
        return;
    const long row = event.GetIndex();
    if (row < 0 || size_t(row) >= m_rowPaths.size())
        return;
    // The list never takes the edited text itself: after a rename it is filled again from the files, so
    // every row shows a real name, and otherwise the row keeps the name the file still has.
    event.Veto();
    // The refill waits until this event is done, since FillList deletes the rows while the list is
    // still finishing its edit of one of them.
    if (Rename(m_rowPaths[size_t(row)], event.GetLabel()))
        CallAfter(&OrgFavsDlg::FillList);
}

void OrgFavsDlg::EditSelected()
{
    const long row = GetSelectedRow();
    if (row < 0 || size_t(row) >= m_rowPaths.size())
        return;
    // A copy, so the path stays valid even if FillList clears m_rowPaths while the editor is at
    // work.
    const wxString path = m_rowPaths[size_t(row)];
    if (m_editor) {
        m_editor(path);
        return;
    }
    // Without an editor function the parent serves, provided it implements IFavoriteEditor; with
    // any other parent, or none, the request does nothing.
    if (auto* frame = dynamic_cast<IFavoriteEditor*>(GetParent()))
        frame->EditFavorite(path);
}

void OrgFavsDlg::OnEdit(wxCommandEvent&)
{
    EditSelected();
}

void OrgFavsDlg::OnItemActivated(wxListEvent&)
{
    EditSelected();
}

void OrgFavsDlg::OnDelete(wxCommandEvent&)
{
    const long row = GetSelectedRow();
    if (row < 0 || size_t(row) >= m_rowPaths.size())
        return;
    const wxString path = m_rowPaths[size_t(row)];
    if (!AskYesNo(this, wxString::Format(_("Are you sure you want to delete %s?"), FavoriteName(path))))
        return;
    if (::unlink(PathToBytes(path).c_str()) != 0)
        ShowError(this,
                  wxString::Format(_("Cannot delete \"%s\": %s"), path, wxString(std::strerror(errno))));
    // Runs after a failed unlink too, so the rows match the files whatever the outcome.
    FillList();
}

void OrgFavsDlg::OnRename(wxCommandEvent&)
{
    const long row = GetSelectedRow();
    if (row < 0)
        return;
    m_list->SetFocus();
    // This only opens the in-place edit; the file is renamed from OnEndLabelEdit once the user
    // confirms the text.
    m_list->EditLabel(row);
}
