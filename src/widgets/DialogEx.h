// The base of the program's ordinary dialogs: a resizable dialog keeps its normal rectangle in the
// configuration under its class name; every dialog opens inside the screen's work area at a size that
// shows its controls (DialogFit.h); dialogs take the colour scheme and the "Application font";
// the Help button and F1 open the help book at the context number of the dialog or of the
// control that has the focus.
#pragma once

#include "widgets/WindowGeometry.h"

#include <wx/dialog.h>

class wxDialogEx : public wxDialog {
public:
    wxDialogEx() = default;
    wxDialogEx(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
               const wxString& name = wxASCII_STR(wxDialogNameStr))
    {
        Create(parent, id, title, pos, size, style, name);
    }

    // The toolkit's Create, then the "Application font" (controls created afterwards inherit it).
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxASCII_STR(wxDialogNameStr));

    bool Show(bool show = true) override;
    bool Destroy() override;

    // Makes key the configuration key of the geometry and reads what is stored there.
    void LoadGeometry(const wxString& key);
    const WindowGeometry& GetGeometry() const { return m_geometry; }
    const wxString& GetGeometryKey() const { return m_key; }

protected:
    // Gives the dialog the size hints of its sizer, then the size the caller asked for (never less than
    // its controls need; a default size keeps the fitted one), and centres it.
    void FitToControlsKeeping(const wxSize& asked);

    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

private:
    void RecordGeometry();

    WindowGeometry m_geometry;
    NormalRectFollower m_follower;
    wxString m_key; // empty until a resizable dialog is first shown

    wxDECLARE_DYNAMIC_CLASS(wxDialogEx);
    wxDECLARE_EVENT_TABLE();
};

// F1 for a dialog: GTK sends no help event for the key, so the dialog bases send the one the
// toolkit would, to the focused control inside the dialog (or the dialog itself); the toolkit's
// default help handling then asks that control first and its parents after it. True when the
// key was F1 and help was asked for.
bool SendHelpForF1(wxWindow* dialog, const wxKeyEvent& key);
