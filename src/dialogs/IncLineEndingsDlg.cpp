/*
 * Asks whether to repair mixed line ends and hands back the chosen style in m_choice. The stock
 * init handling loads m_choice into the choice control through its validator, and Yes copies it
 * back before ending the dialog; No ends it without a transfer, so m_choice then keeps its earlier
 * value.
 */
#include "dialogs/IncLineEndingsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include "dialogs/EndModalHandlers.h"

wxIMPLEMENT_DYNAMIC_CLASS(IncLineEndingsDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(IncLineEndingsDlg, wxDialog)
    EVT_BUTTON(wxID_YES, IncLineEndingsDlg::OnYes)
wxEND_EVENT_TABLE()
// clang-format on

IncLineEndingsDlg::IncLineEndingsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void IncLineEndingsDlg::CreateControls()
{
    SetHelpText(_("131229"));
    SetToolTip(_("Inconsistent Line Endings"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("The file contains inconsistent line endings.\nWould you like to fix them?")),
             0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Select line ending style to use:")), 0,
             wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    // The order is the meaning of m_choice: the validator stores the index, so the initial 1 shows
    // the CR LF entry. Reordering the entries would change what callers receive.
    const wxString items[] = {_("UNIX (LF)"), _("DOS/Windows (CR LF)"), _("Mac (CR)")};
    m_choiceCtrl = new wxChoice(this, ID_INC_LINE_ENDINGS_CHOICE, wxDefaultPosition, wxDefaultSize,
                                WXSIZEOF(items), items, 0, wxGenericValidator(&m_choice), "choice");
    top->Add(m_choiceCtrl, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* yes = new wxButton(this, wxID_YES, _("&Yes"));
    yes->SetDefault();
    buttons->AddButton(yes);
    auto* no = new wxButton(this, wxID_NO, _("&No"));
    buttons->AddButton(no);
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    no->Bind(wxEVT_BUTTON, &EndModalNo);
    // Without a Cancel button, Esc and the close box need a button to stand for them; they now act
    // as a click on No.
    SetEscapeId(wxID_NO);
}

void IncLineEndingsDlg::OnYes(wxCommandEvent&)
{
    // Must come before EndModal, since the caller reads m_choice once the modal loop has ended.
    TransferDataFromWindow();
    EndModal(wxID_YES);
}
