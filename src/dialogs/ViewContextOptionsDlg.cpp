/*
 * Builds the dialog's controls and carries two values through it by different routes. The tab
 * width travels through a generic validator bound to m_tabSize, while the font is copied by hand
 * in OnInitDialog and OnOk. Both handlers skip their event so that the default handling still
 * runs: it fills the spin control at the start, and on OK reads it back and closes the dialog. The
 * opener therefore sets m_font and m_tabSize after construction but before the dialog is shown.
 */
#include "dialogs/ViewContextOptionsDlg.h"

#include <wx/button.h>
#include <wx/fontpicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include "widgets/ColorScheme.h"

wxIMPLEMENT_DYNAMIC_CLASS(ViewContextOptionsDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(ViewContextOptionsDlg, wxDialogEx)
    EVT_INIT_DIALOG(ViewContextOptionsDlg::OnInitDialog)
    EVT_FONTPICKER_CHANGED(ID_VIEW_CONTEXT_FONT_PICKER, ViewContextOptionsDlg::OnFontChanged)
    EVT_BUTTON(wxID_OK, ViewContextOptionsDlg::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

ViewContextOptionsDlg::ViewContextOptionsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    // The minimum size comes from the filled sizer, so the controls must exist by now; centring
    // follows because this call can change the size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void ViewContextOptionsDlg::CreateControls()
{
    SetHelpText(_("131230"));
    SetToolTip(_("Options"));
    const int border = ConvertDialogToPixels(wxSize(5, 0)).x;

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_picker = new wxFontPickerCtrl(this, ID_VIEW_CONTEXT_FONT_PICKER, wxNullFont, wxDefaultPosition,
                                    wxDefaultSize, wxFNTP_DEFAULT_STYLE, wxDefaultValidator, "fontpicker");
    top->Add(m_picker, 0, wxEXPAND | wxALL, border);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Tab size"), wxDefaultPosition, wxDefaultSize, 0,
                              "staticText"),
             0, wxALIGN_CENTRE_VERTICAL | wxALL, border);
    m_spin = new wxSpinCtrl(this, ID_VIEW_CONTEXT_TAB_SPIN, "4", wxDefaultPosition, wxDefaultSize,
                            wxSP_ARROW_KEYS, 1, 20, 4, "wxSpinCtrl");
    // The validator keeps the address of m_tabSize, not its value, so a width set after
    // construction is still the one shown.
    m_spin->SetValidator(wxGenericValidator(&m_tabSize));
    row->Add(m_spin, 0, wxALIGN_CENTRE_VERTICAL | wxALL, border);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, border);
}

void ViewContextOptionsDlg::ApplyColours()
{
    if (ColorScheme().UseSystemColours())
        return;
    ColorScheme().ApplyToDialog(m_picker);
    m_picker->Refresh();
}

void ViewContextOptionsDlg::OnInitDialog(wxInitDialogEvent& event)
{
    // Without a usable font the picker keeps the one it started with.
    if (m_font && m_font->IsOk())
        m_picker->SetSelectedFont(*m_font);
    m_picker->SetMaxPointSize(20);
    ApplyColours();
    event.Skip();
}

void ViewContextOptionsDlg::OnFontChanged(wxFontPickerEvent&)
{
    ApplyColours();
}

void ViewContextOptionsDlg::OnOk(wxCommandEvent& event)
{
    // An instance made by the class factory has no font to copy into.
    if (m_font) {
        const wxFont picked = m_picker->GetSelectedFont();
        // An unusable pick leaves the opener's font as it was.
        if (picked.IsOk())
            *m_font = picked;
    }
    event.Skip();
}
