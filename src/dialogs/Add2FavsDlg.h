// The dialog that names a new favorite. It refuses names that cannot be a favorite file's name and
// asks before an existing favorite of that name would be overwritten.
#pragma once

#include "widgets/DialogEx.h"

#include <wx/intl.h>

class wxTextCtrl;

constexpr int ID_ADD2FAVS_DLG = 10043;
constexpr int ID_ADD2FAVS_NAME = 10044;

class Add2FavsDlg : public wxDialogEx {
public:
    Add2FavsDlg() = default;
    Add2FavsDlg(wxWindow* parent, wxWindowID id = ID_ADD2FAVS_DLG,
                const wxString& title = _("Add to favorites"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(228, 150),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // The favorite's name as entered (the window's own name stays "dialog").
    const wxString& GetFavoriteName() const { return m_name; }
    // The file the entered name gives in the pattern's folder.
    wxString GetFavoritePath() const;

    wxString m_name;
    wxString m_pattern; // "<favorites folder>/*.jxx", set before the dialog is shown

private:
    void CreateControls();
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_text = nullptr;

    wxDECLARE_DYNAMIC_CLASS(Add2FavsDlg);
    wxDECLARE_EVENT_TABLE();
};
