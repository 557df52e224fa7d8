/*
 * Asks for a favorite's name and lets the dialog end with OK only once that name is usable.
 * CreateControls ties the text field to m_name through a validator, and OnOk copies the field into
 * it, tests it with FavoriteNameProblem and asks before accepting a path that is taken. Nothing is
 * written here: after wxID_OK the caller gets the file from GetFavoritePath, which needs m_pattern
 * set beforehand.
 */
#include "dialogs/Add2FavsDlg.h"

#include "run/Favorites.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

wxIMPLEMENT_DYNAMIC_CLASS(Add2FavsDlg, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(Add2FavsDlg, wxDialogEx)
    EVT_BUTTON(wxID_OK, Add2FavsDlg::OnOk)
wxEND_EVENT_TABLE()
    // clang-format on

    Add2FavsDlg::Add2FavsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of climbing to the parent
    // window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    FitToControlsKeeping(size);
}

void Add2FavsDlg::CreateControls()
{
    SetHelpText(_("131204"));
    SetToolTip(_("Add to favorites"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(
        new wxStaticText(this, wxID_STATIC, _("&Name:"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
        0, wxLEFT | wxRIGHT | wxTOP, 5);
    // The validator keeps the address of m_name, so TransferDataFromWindow in OnOk fills that
    // member without further code.
    m_text = new wxTextCtrl(this, ID_ADD2FAVS_NAME, wxString(), wxDefaultPosition,
                            wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1), 0,
                            wxTextValidator(wxFILTER_NONE, &m_name), "text");
    top->Add(m_text, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    // Realize puts the buttons into the platform's order, so it has to follow the last AddButton.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
}

wxString Add2FavsDlg::GetFavoritePath() const
{
    return FavoritePath(m_pattern, m_name);
}

void Add2FavsDlg::OnOk(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    // A name that is no file name would write a hidden ".jxx", or a file in another folder.
    const wxString problem = FavoriteNameProblem(m_name);
    // The dialog stays open with the refused text selected for retyping. m_name already holds that
    // text, so it counts only after wxID_OK.
    if (!problem.empty()) {
        wxMessageBox(problem, wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION, this);
        m_text->SetFocus();
        m_text->SelectAll();
        return;
    }
    const wxString path = GetFavoritePath();
    // With links not followed, a symbolic link whose target is gone still counts as an existing
    // file.
    if (wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) {
        const int answer =
            wxMessageBox(wxString::Format(_("File %s exists.  Overwrite?"), path),
                         wxTheApp->GetAppDisplayName(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
        if (answer != wxYES)
            return;
    }
    EndModal(wxID_OK);
}
