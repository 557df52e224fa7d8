/*
 * A property sheet dialog that remembers its size and position and answers help requests for the
 * page in view. LoadGeometry or the first Show picks a key and reads the stored geometry, size and
 * move events keep m_geometry current while the sheet is visible, and hiding it writes the values
 * back under the same key. The Help button and help events meet in ShowPageOrSheetHelp.
 */
#include "app/PropertySheetDialogEx.h"

#include "app/ApplicationFont.h"
#include "app/ColorScheme.h"
#include "app/DialogEx.h"

#include <wx/bookctrl.h>
#include <wx/cshelp.h>

// The class name registered here is also the default geometry key in Show. A derived class without
// a registration of its own would share this one's stored geometry.
wxIMPLEMENT_DYNAMIC_CLASS(wxPropertySheetDialogEx, wxPropertySheetDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(wxPropertySheetDialogEx, wxPropertySheetDialog)
    EVT_SIZE(wxPropertySheetDialogEx::OnSizeOrMove)
    EVT_MOVE(wxPropertySheetDialogEx::OnSizeOrMove)
    EVT_BUTTON(wxID_ANY, wxPropertySheetDialogEx::OnButton)
    EVT_HELP(wxID_ANY, wxPropertySheetDialogEx::OnHelp)
    EVT_CHAR_HOOK(wxPropertySheetDialogEx::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

bool wxPropertySheetDialogEx::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
{
    if (!wxPropertySheetDialog::Create(parent, id, title, pos, size, style, name))
        return false;
    // The book control exists already and so does not inherit the font.
    if (ApplyApplicationFont(this) && GetBookCtrl())
        GetBookCtrl()->SetFont(GetFont());
    return true;
}

// Call it before the first Show to use a key of one's own; Show picks the class name only while
// the key is empty.
void wxPropertySheetDialogEx::LoadGeometry(const wxString& key)
{
    m_key = key;
    LoadWindowGeometry(m_geometry, key);
}

bool wxPropertySheetDialogEx::Show(bool show)
{
    const bool result = wxPropertySheetDialog::Show(show);
    if (show && m_key.empty() && HasFlag(wxRESIZE_BORDER))
        LoadGeometry(GetClassInfo()->GetClassName());
    // A sheet without a key and without a resizable border ends here, with neither colours nor
    // geometry applied.
    if (m_key.empty())
        return result;
    if (show) {
        ColorScheme().ApplyToDialog(this);
        m_geometry.ApplyTo(this);
        if (m_geometry.maximized)
            Maximize();
    } else {
        StoreWindowGeometry(m_geometry, m_key);
    }
    return result;
}

void wxPropertySheetDialogEx::RecordGeometry()
{
    // Events that arrive before the sheet is shown are left out, so that sizes from its creation
    // do not replace the loaded ones.
    if (IsShown() && !m_key.empty())
        m_geometry.FromWindow(this);
}

void wxPropertySheetDialogEx::OnSizeOrMove(wxSizeEvent& event)
{
    RecordGeometry();
    // Passed on because the base class lays out the sheet on this event.
    event.Skip();
}

void wxPropertySheetDialogEx::OnSizeOrMove(wxMoveEvent& event)
{
    RecordGeometry();
    event.Skip();
}

void wxPropertySheetDialogEx::ShowPageOrSheetHelp()
{
    wxHelpProvider* provider = wxHelpProvider::Get();
    if (!provider)
        return;
    wxWindow* page = GetBookCtrl() ? GetBookCtrl()->GetCurrentPage() : nullptr;
    // A page without a help text of its own falls back to the help of the whole sheet.
    if (page && !provider->GetHelp(page).empty())
        provider->ShowHelp(page);
    else
        provider->ShowHelp(this);
}

void wxPropertySheetDialogEx::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == wxID_HELP && wxHelpProvider::Get()) {
        ShowPageOrSheetHelp();
        return;
    }
    // The handler is bound to every button id, so OK, Cancel and the rest work only because they
    // are passed on.
    event.Skip();
}

void wxPropertySheetDialogEx::OnHelp(wxHelpEvent&)
{
    ShowPageOrSheetHelp();
}

void wxPropertySheetDialogEx::OnCharHook(wxKeyEvent& event)
{
    if (!SendHelpForF1(this, event))
        event.Skip();
}
