/*
 * Gives property sheets a remembered position and size, the application's font and help that
 * depends on the page. Create attaches the follower to m_geometry, Show(true) applies the stored
 * geometry, and Show(false) records and stores it. The Help button and help events both end in
 * ShowPageOrSheetHelp.
 */
#include "widgets/PropertySheetDialogEx.h"

#include "widgets/ApplicationFont.h"
#include "widgets/ColorScheme.h"
#include "widgets/DialogEx.h"
#include "widgets/DialogFit.h"
#include "widgets/FirstShow.h"

#include <wx/bookctrl.h>
#include <wx/cshelp.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxPropertySheetDialogEx, wxPropertySheetDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(wxPropertySheetDialogEx, wxPropertySheetDialog)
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
    EnableDialogFit(this);
    // The follower is handed the addresses of this sheet and its m_geometry, so it is attached
    // only once the window exists.
    m_follower.Follow(this, &m_geometry);
    return true;
}

void wxPropertySheetDialogEx::LoadGeometry(const wxString& key)
{
    m_key = key;
    LoadWindowGeometry(m_geometry, key);
}

bool wxPropertySheetDialogEx::Show(bool show)
{
    if (show) {
        // The class name serves as key unless LoadGeometry was called before. Derived classes that
        // do not declare their own class info share one key, and with it one stored geometry.
        if (m_key.empty() && HasFlag(wxRESIZE_BORDER))
            LoadGeometry(GetClassInfo()->GetClassName());
        // The rectangle goes to the window manager with the sheet's first show.
        if (!m_key.empty()) {
            ColorScheme().ApplyToDialog(this);
            m_geometry.ApplyTo(this);
            if (m_geometry.maximized)
                Maximize();
        }
        if (!IsShown()) {
            FitDialogInsideWorkArea(this);
            PrepareFirstShow(this);
        }
        return wxPropertySheetDialog::Show(true);
    }
    // Taken while the sheet is still visible; the store after hiding then needs only m_geometry.
    RecordGeometry();
    const bool result = wxPropertySheetDialog::Show(false);
    if (!m_key.empty())
        StoreWindowGeometry(m_geometry, m_key);
    return result;
}

void wxPropertySheetDialogEx::RecordGeometry()
{
    // What a size or move left for later is taken now.
    m_follower.Flush();
}

void wxPropertySheetDialogEx::ShowPageOrSheetHelp()
{
    wxHelpProvider* provider = wxHelpProvider::Get();
    if (!provider)
        return;
    wxWindow* page = GetBookCtrl() ? GetBookCtrl()->GetCurrentPage() : nullptr;
    // A page without help text falls back to the sheet's help.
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
    // The table entry catches every button, so without this OK and Cancel would stop working.
    event.Skip();
}

void wxPropertySheetDialogEx::OnHelp(wxHelpEvent&)
{
    ShowPageOrSheetHelp();
}

void wxPropertySheetDialogEx::OnCharHook(wxKeyEvent& event)
{
    // A key hook that is not skipped swallows the key, so Tab, Enter and Escape depend on this.
    if (!SendHelpForF1(this, event))
        event.Skip();
}
