// The question asked when a file about to be shown has mixed line ends: fix them, and with which
// line end. A plain dialog: it keeps no rectangle and takes neither the colour scheme nor the
// "Application font".
#pragma once

#include <wx/dialog.h>
#include <wx/intl.h>

class wxChoice;

constexpr int ID_INC_LINE_ENDINGS_DLG = 10030;
constexpr int ID_INC_LINE_ENDINGS_CHOICE = 10045;

class IncLineEndingsDlg : public wxDialog {
public:
    IncLineEndingsDlg() = default;
    IncLineEndingsDlg(wxWindow* parent, wxWindowID id = ID_INC_LINE_ENDINGS_DLG,
                      const wxString& title = _("Inconsistent Line Endings"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    // 0 LF, 1 CR LF (the default), 2 CR; the line-end repair takes it plus one.
    int m_choice = 1;

    wxChoice* GetChoice() const { return m_choiceCtrl; }

private:
    void CreateControls();
    void OnYes(wxCommandEvent& event);

    wxChoice* m_choiceCtrl = nullptr;

    wxDECLARE_DYNAMIC_CLASS(IncLineEndingsDlg);
    wxDECLARE_EVENT_TABLE();
};
