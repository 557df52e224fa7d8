#include "dialogs/AllPromptDlg.h"

#include "dialogs/EndModalHandlers.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/validate.h>

wxIMPLEMENT_DYNAMIC_CLASS(AllPromptDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(AllPromptDlg, wxDialogEx)
    EVT_INIT_DIALOG(AllPromptDlg::OnInitDialog)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Shows a string member in a static text as it is: messages name files, and a file name with "&"
// must not lose it to the mnemonic rule of control labels.
class LiteralLabelValidator : public wxValidator {
public:
    explicit LiteralLabelValidator(wxString* text) : m_text(text) {}
    wxObject* Clone() const override { return new LiteralLabelValidator(m_text); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override
    {
        // Setting a label sizes the text to it in place, undoing the layout around it; the same
        // text again is left alone.
        auto* label = dynamic_cast<wxStaticText*>(GetWindow());
        if (label && label->GetLabel() != wxControl::EscapeMnemonics(*m_text))
            label->SetLabelText(*m_text);
        return true;
    }
    bool TransferFromWindow() override { return true; }

private:
    wxString* m_text;
};

} // namespace

AllPromptDlg::AllPromptDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void AllPromptDlg::CreateControls()
{
    SetHelpText(_("131199"));
    SetToolTip(_("Prompt"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_messageText = new wxStaticText(this, wxID_STATIC, _("Static"), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL, "staticText");
    m_messageText->SetValidator(LiteralLabelValidator(&m_message));
    top->Add(m_messageText, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    const struct {
        wxWindowID id;
        wxString label;
        void (*handler)(wxCommandEvent&);
    } answers[] = {
        {wxID_YES, _("&Yes"), EndModalYes},
        {wxID_YESTOALL, _("Yes to &All"), EndModalYesToAll},
        {wxID_NO, _("&No"), EndModalNo},
        {wxID_NOTOALL, _("N&o to All"), EndModalNoToAll},
        {wxID_CANCEL, _("Cancel"), EndModalCancel},
    };
    for (const auto& answer : answers) {
        auto* button = new wxButton(this, answer.id, answer.label);
        buttons->Add(button, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        Bind(wxEVT_BUTTON, answer.handler, answer.id);
    }
}

void AllPromptDlg::OnInitDialog(wxInitDialogEvent& event)
{
    SetTitle(m_caption);
    if (m_messageText) {
        m_messageText->SetLabelText(m_message);
        // A message of several lines needs a taller dialog than the one the caller asked for.
        Fit();
        Layout();
    }
    event.Skip();
}
