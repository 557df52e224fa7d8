/*
 * Lets the user edit a copy of a pair list in a modal dialog and gives it back only on OK.
 * EditStringPairs puts the copies in before ShowModal; OnInitDialog then fills the rows, and the
 * list editor runs the list and its buttons from there. The pairs are taken out while the dialog
 * still exists.
 */
#include "dialogs/ScriptDlg.h"

#include "art/Art.h"
#include "widgets/VmCheckList.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(ScriptDlg, wxDialogEx);

// clang-format off
// The list and its buttons are bound by the list editor; OK and Cancel end the dialog the toolkit's way.
wxBEGIN_EVENT_TABLE(ScriptDlg, wxDialogEx)
    EVT_INIT_DIALOG(ScriptDlg::OnInitDialog)
wxEND_EVENT_TABLE()
// clang-format on

ScriptDlg::ScriptDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    wxIconBundle icons;
    const wxBitmapBundle image = GetArtBundle("../wx/art/pairs.xpm");
    // Several sizes let the system pick a fitting icon instead of scaling one.
    for (int side : {16, 32, 48})
        icons.AddIcon(image.GetIcon(wxSize(side, side)));
    SetIcons(icons);
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

void ScriptDlg::CreateControls()
{
    SetHelpText(_("132615"));
    SetToolTip(_("String Pairs"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int border = ConvertDialogToPixels(wxSize(5, 0)).x;

    top->Add(new wxStaticText(this, wxID_STATIC, _("&Search/Replace")), 0, wxLEFT | wxRIGHT | wxTOP, border);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(listRow, 1, wxEXPAND);
    m_list = new VmCheckList(this, ID_SCRIPT_LIST, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 150)),
                             0, nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    listRow->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttonRow, 0, wxALIGN_LEFT);
    // Comes after the list is made, since Create reads its identifier for the event bindings.
    m_editor.Create(this, m_list, buttonRow, true);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, border);
}

void ScriptDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    // Filling waits until now because the pairs are set after the constructor has run.
    m_editor.Fill();
}

// Any answer but OK returns false with the three arguments untouched, and the edited copies die
// with the dialog.
bool EditStringPairs(wxWindow* parent, CStringPairArray& pairs, wxString& searchText, wxString& replaceText,
                     const wxString& marker)
{
    ScriptDlg dialog(parent);
    dialog.SetPairs(CopyPairs(pairs));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The caller's old pairs are destroyed here, so pointers to them do not outlive an OK.
    pairs = dialog.TakePairs();
    // After OK both texts become the marker, even if the list is unchanged or empty.
    searchText = marker;
    replaceText = marker;
    return true;
}
