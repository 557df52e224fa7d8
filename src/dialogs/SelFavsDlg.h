// The dialog that picks one favorite out of all of them, for when the Favorites menu cannot show them
// all. The rows go by name without regard to case; each row stands for its own file.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

#include <vector>

class wxListCtrl;
class wxListEvent;

constexpr int ID_SEL_FAVS_DLG = 10039;
constexpr int ID_SEL_FAVS_LIST = 10040;

class SelFavsDlg : public wxDialogEx {
public:
    SelFavsDlg() = default;
    SelFavsDlg(wxWindow* parent, wxWindowID id = ID_SEL_FAVS_DLG,
               const wxString& title = _("Select Favorites"), const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize,
               long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    // The file of the chosen favorite after wxID_OK.
    const wxString& GetFavoritePath() const { return m_path; }
    wxListCtrl* GetList() const { return m_list; }
    // The file each row stands for, in row order.
    const std::vector<wxString>& GetRowPaths() const { return m_rowPaths; }

    wxString m_pattern; // "<favorites folder>/*.jxx", set before the dialog is shown

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnItemActivated(wxListEvent& event);
    void Choose();

    wxListCtrl* m_list = nullptr;
    std::vector<wxString> m_rowPaths;
    wxString m_path;

    wxDECLARE_DYNAMIC_CLASS(SelFavsDlg);
    wxDECLARE_EVENT_TABLE();
};
