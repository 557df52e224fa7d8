// The base of the program's property sheets: like wxDialogEx, but Help (the button, F1 and context
// help) opens the help of the current page when the page has one, else that of the sheet; where the
// work area cannot show the whole sheet, each page scrolls.
#pragma once

#include "widgets/WindowGeometry.h"

#include <wx/propdlg.h>

class wxPropertySheetDialogEx : public wxPropertySheetDialog {
public:
    wxPropertySheetDialogEx() = default;
    wxPropertySheetDialogEx(wxWindow* parent, wxWindowID id, const wxString& title,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = wxDEFAULT_DIALOG_STYLE,
                            const wxString& name = wxASCII_STR(wxDialogNameStr))
    {
        Create(parent, id, title, pos, size, style, name);
    }

    // The toolkit's Create, then the "Application font" on the sheet and on its book control.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxASCII_STR(wxDialogNameStr));

    bool Show(bool show = true) override;

    void LoadGeometry(const wxString& key);
    const WindowGeometry& GetGeometry() const { return m_geometry; }
    const wxString& GetGeometryKey() const { return m_key; }

protected:
    void OnButton(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnCharHook(wxKeyEvent& event);

private:
    void RecordGeometry();
    void ShowPageOrSheetHelp();

    WindowGeometry m_geometry;
    NormalRectFollower m_follower;
    wxString m_key; // empty until a resizable sheet is first shown; a fixed-size sheet keeps nothing

    wxDECLARE_DYNAMIC_CLASS(wxPropertySheetDialogEx);
    wxDECLARE_EVENT_TABLE();
};
