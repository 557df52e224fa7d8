// The dialog that organizes the favorites: rename one by editing its row, delete one after a question,
// or edit its job. Renames and deletions act on the files at once; each row stands for its own file.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

#include <functional>
#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;

constexpr int ID_ORG_FAVS_DLG = 10041;
constexpr int ID_ORG_FAVS_LIST = 10042;

class OrgFavsDlg : public wxDialogEx {
public:
    OrgFavsDlg() = default;
    OrgFavsDlg(wxWindow* parent, wxWindowID id = ID_ORG_FAVS_DLG,
               const wxString& title = _("Organize Favorites"), const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxSize(400, 300),
               long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    // Lists the favorites again, keeping the selected row's place (the last row when it is gone).
    void FillList();
    // Who edits a favorite's job; without one, the main window that is the dialog's parent does.
    void SetEditor(std::function<void(const wxString& path)> editor) { m_editor = std::move(editor); }

    wxListCtrl* GetList() const { return m_list; }
    // The file each row stands for, in row order.
    const std::vector<wxString>& GetRowPaths() const { return m_rowPaths; }
    // The selected row, or -1.
    long GetSelectedRow() const;

    wxString m_pattern; // "<favorites folder>/*.jxx", set before the dialog is shown

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnItemActivated(wxListEvent& event);
    void EditSelected();
    // False, with the file as it was, when the rename was refused, declined or failed.
    bool Rename(const wxString& path, const wxString& name);

    wxListCtrl* m_list = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_rename = nullptr;
    std::vector<wxString> m_rowPaths;
    std::function<void(const wxString&)> m_editor;

    wxDECLARE_DYNAMIC_CLASS(OrgFavsDlg);
    wxDECLARE_EVENT_TABLE();
};
