// The font and tab width of the view-context window's text. The opener hands in the font to edit
// and the tab width, and after OK applies and stores them; this dialog stores nothing itself.
#pragma once

#include <wx/font.h>
#include <wx/intl.h>

#include "widgets/DialogEx.h"

class wxFontPickerCtrl;
class wxFontPickerEvent;
class wxSpinCtrl;

constexpr int ID_VIEW_CONTEXT_OPTIONS_DLG = 10125;
constexpr int ID_VIEW_CONTEXT_FONT_PICKER = 10126;
constexpr int ID_VIEW_CONTEXT_TAB_SPIN = 10127;

class ViewContextOptionsDlg : public wxDialogEx {
public:
    ViewContextOptionsDlg() = default;
    ViewContextOptionsDlg(wxWindow* parent, wxWindowID id = ID_VIEW_CONTEXT_OPTIONS_DLG,
                          const wxString& title = _("Options"), const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxSize(228, 150),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                       wxTAB_TRAVERSAL);

    wxFont* m_font = nullptr; // not owned; OK copies the picked font into it
    int m_tabSize = 4;

    wxFontPickerCtrl* GetFontPicker() const { return m_picker; }
    wxSpinCtrl* GetTabSpin() const { return m_spin; }

private:
    void CreateControls();
    void ApplyColours();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnFontChanged(wxFontPickerEvent& event);
    void OnOk(wxCommandEvent& event);

    wxFontPickerCtrl* m_picker = nullptr;
    wxSpinCtrl* m_spin = nullptr;

    wxDECLARE_DYNAMIC_CLASS(ViewContextOptionsDlg);
    wxDECLARE_EVENT_TABLE();
};
