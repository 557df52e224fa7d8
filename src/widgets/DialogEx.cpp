/*
 * Carries a dialog from creation to its end with one shared state, m_geometry and m_key. Create
 * sets up the font and the scrolling layout and gives the follower m_geometry. Show(true) applies
 * what is stored before it fits the dialog; Show(false) and Destroy flush the follower first, so
 * that a late move or size is in what they store. Events not used for help are skipped on to the
 * toolkit.
 */
#include "widgets/DialogEx.h"

#include "widgets/ApplicationFont.h"
#include "widgets/ColorScheme.h"
#include "widgets/DialogFit.h"
#include "widgets/FirstShow.h"

#include <wx/cshelp.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxDialogEx, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(wxDialogEx, wxDialog)
    EVT_BUTTON(wxID_ANY, wxDialogEx::OnButton)
    EVT_CHAR_HOOK(wxDialogEx::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

bool SendHelpForF1(wxWindow* dialog, const wxKeyEvent& key)
{
    if (key.GetKeyCode() != WXK_F1 || key.HasAnyModifiers() || !wxHelpProvider::Get())
        return false;
    wxWindow* target = dialog;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == dialog || dialog->IsDescendant(focus)))
        target = focus;
    wxHelpEvent help(wxEVT_HELP, target->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    help.SetEventObject(target);
    // The result is dropped: F1 counts as used even when no handler took the help event, so
    // OnCharHook does not pass the key on.
    target->GetEventHandler()->ProcessEvent(help);
    return true;
}

bool wxDialogEx::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style, const wxString& name)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style, name))
        return false;
    ApplyApplicationFont(this);
    EnableDialogFit(this);
    m_follower.Follow(this, &m_geometry);
    return true;
}

void wxDialogEx::LoadGeometry(const wxString& key)
{
    m_key = key;
    LoadWindowGeometry(m_geometry, key);
}

bool wxDialogEx::Show(bool show)
{
    const bool resizable = HasFlag(wxRESIZE_BORDER);
    if (show) {
        if (m_key.empty() && resizable)
            LoadGeometry(GetClassInfo()->GetClassName());
        if (!ColorScheme().UseSystemColours())
            ColorScheme().ApplyToDialog(this);
        if (!m_key.empty()) {
            // Goes before the fit below, so that a stored rectangle larger than the present work
            // area is still cut down to it.
            m_geometry.ApplyTo(this);
            if (m_geometry.maximized)
                Maximize();
        }
        if (!IsShown()) {
            FitDialogInsideWorkArea(this);
            PrepareFirstShow(this);
        }
        return wxDialog::Show(true);
    }
    RecordGeometry();
    const bool result = wxDialog::Show(false);
    if (resizable)
        StoreWindowGeometry(m_geometry, m_key);
    return result;
}

bool wxDialogEx::Destroy()
{
    RecordGeometry();
    StoreWindowGeometry(m_geometry, m_key);
    return wxDialog::Destroy();
}

void wxDialogEx::RecordGeometry()
{
    // What a size or move left for later is taken now.
    m_follower.Flush();
}

void wxDialogEx::OnButton(wxCommandEvent& event)
{
    wxHelpProvider* provider = wxHelpProvider::Get();
    if (event.GetId() == wxID_HELP && provider) {
        provider->ShowHelp(this);
        return;
    }
    // The table catches buttons of any id; without this the toolkit's own handling of OK and
    // Cancel would not run.
    event.Skip();
}

void wxDialogEx::OnCharHook(wxKeyEvent& event)
{
    if (!SendHelpForF1(this, event))
        event.Skip();
}

void wxDialogEx::FitToControlsKeeping(const wxSize& asked)
{
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Fitting shrank the dialog to its controls; a size the caller asked for still counts.
    if (asked != wxDefaultSize) {
        wxSize wanted = asked;
        // Asked 300 by 200 with a least size of 400 by 150 gives 400 by 200.
        wanted.IncTo(GetMinSize());
        SetSize(wanted);
    }
    Centre(wxBOTH);
}
