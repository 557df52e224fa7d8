// The notice shown when a run's file list came out empty: the usual reasons, and OK. A plain dialog:
// it keeps no rectangle and takes neither the colour scheme nor the "Application font".
#pragma once

#include <wx/dialog.h>
#include <wx/intl.h>

constexpr int ID_NO_FILES_DLG = 10070;

class NoFilesDlg : public wxDialog {
public:
    NoFilesDlg() = default;
    NoFilesDlg(wxWindow* parent, wxWindowID id = ID_NO_FILES_DLG,
               const wxString& title = _("No Files Were Found"), const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize,
               long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

private:
    void CreateControls();

    wxDECLARE_DYNAMIC_CLASS(NoFilesDlg);
    wxDECLARE_EVENT_TABLE();
};
